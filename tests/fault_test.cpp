// Faults with real files: what the run does when its files misbehave.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "bulletin/BulletinFile.h"
#include "base/Failure.h"
#include "support/TestSupport.h"

namespace {

// Keys for a whole run that writes outputPath with one body line.
void ScriptTo(Console& c, const std::string& outputPath) {
    c.keys = {"x", "y"};
    Answer(c, outputPath);
    Answer(c, "");
    QueueKeys(c, "n");
    Answer(c, "7");
    Answer(c, "1");
    Answer(c, "7");
    QueueKeys(c, "n");
    Answer(c, "a line");
    Answer(c, "q");
}

bool OnErrorScreen(const Console& c) { return RowText(c, 1).rfind("Tallowmire has detected an error!", 0) == 0; }

}  // namespace

// Only a regular file (or a new name) is ever the output: anything else, and
// the configuration or header behind a link, ends on the error screen before
// a byte is written.
TEST(Faults, OutputFilesThatCannotBeWrittenEndOnTheErrorScreen) {
    const struct {
        const char* name;
        std::string output;  // relative to the drive, or a host path
        std::string failure;
    } cases[] = {
        {"a device behind a link", "full.mec", "cannot write the bulletin C:\\full.mec"},
        {"a directory", "adir.mec", "cannot write"},
        {"a FIFO", "fifo.mec", "cannot write"},
        {"a socket", "sock.mec", "cannot write"},
        {"the null device behind a link", "null.mec", "cannot write"},
        {"the configuration behind a link", "cfg.mec", "cannot write"},
        {"the header behind a link", "hdr.mec", "cannot write"},
        {"output directory missing", "nowhere\\x.mec", "cannot create the bulletin C:\\nowhere\\x.mec ("},
        {"output directory not writable", "/proc/tallowmire.mec", "cannot create the bulletin /proc/tallowmire.mec ("},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        SampleDrive drive("H\r\n");
        std::filesystem::create_symlink("/dev/full", drive.Host("full.mec"));
        std::filesystem::create_symlink("/dev/null", drive.Host("null.mec"));
        std::filesystem::create_directory(drive.Host("adir.mec"));
        ASSERT_EQ(mkfifo(drive.Host("fifo.mec").c_str(), 0644), 0);
        const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", drive.Host("sock.mec").c_str());
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::filesystem::create_symlink("MAX/TREVOLT/TREVOLT.CFG", drive.Host("cfg.mec"));
        std::filesystem::create_symlink("MAX/HEADER.MEC", drive.Host("hdr.mec"));
        const std::string config = ReadFile(drive.Host("MAX/TREVOLT/TREVOLT.CFG"));
        Session session;
        ScriptTo(session.console, t.output[0] == '/' ? t.output : "C:\\" + t.output);
        EXPECT_EQ(RunScripted(session), 1);
        close(sock);
        EXPECT_TRUE(OnErrorScreen(session.console));
        EXPECT_EQ(session.failure.rfind(t.failure, 0), 0u) << session.failure;
        EXPECT_EQ(ReadFile(drive.Host("MAX/TREVOLT/TREVOLT.CFG")), config);
        EXPECT_FALSE(FileExists(drive.Host(t.output + ".partial")));
    }
}

TEST(Faults, UnreadableConfigurationAndHeader) {
    {
        SampleDrive drive;
        std::filesystem::remove(drive.Host("MAX/TREVOLT/TREVOLT.CFG"));
        std::filesystem::create_symlink("loop.cfg", drive.Host("MAX/TREVOLT/loop.cfg"));
        std::filesystem::create_symlink("loop.cfg", drive.Host("MAX/TREVOLT/TREVOLT.CFG"));
        Session session;
        session.console.keys = {"x"};
        EXPECT_EQ(RunScripted(session), 1);
        EXPECT_TRUE(OnErrorScreen(session.console));
        EXPECT_EQ(session.console.keys.size(), 1u);  // before the key prompt
    }
    {
        SampleDrive drive;
        std::filesystem::remove(drive.Host("MAX/HEADER.MEC"));
        std::filesystem::create_directory(drive.Host("MAX/HEADER.MEC"));
        Session session;
        ScriptTo(session.console, "C:\\OUT.MEC");
        EXPECT_EQ(RunScripted(session), 1);
        EXPECT_TRUE(OnErrorScreen(session.console));
        EXPECT_EQ(ReadFile(drive.Host("OUT.MEC")), "");
    }
}

TEST(Faults, TheHeaderAndAnExistingBulletinAreNeverLost) {
    {
        // The header's own path typed as the output.
        SampleDrive drive("[cls]\r\nKEEP ME\r\n");
        Session session;
        ScriptTo(session.console, "C:\\MAX\\HEADER.MEC");
        EXPECT_EQ(RunScripted(session), 1);
        EXPECT_TRUE(OnErrorScreen(session.console));
        EXPECT_EQ(ReadFile(drive.Host("MAX/HEADER.MEC")), "[cls]\r\nKEEP ME\r\n");
        EXPECT_NE(session.failure.find("it is the header file itself"), std::string::npos) << session.failure;
    }
    {
        // A configuration that names a missing header, and an existing bulletin.
        SampleDrive drive;
        std::filesystem::remove(drive.Host("MAX/HEADER.MEC"));
        WriteFile(drive.Host("OLD.MEC"), "last week's bulletin\r\n");
        Session session;
        ScriptTo(session.console, "C:\\OLD.MEC");
        EXPECT_EQ(RunScripted(session), 1);
        EXPECT_EQ(ReadFile(drive.Host("OLD.MEC")), "last week's bulletin\r\n");
        EXPECT_EQ(session.failure.rfind("cannot open the header C:\\MAX\\HEADER.MEC (", 0), 0u) << session.failure;
        Session fresh;
        ScriptTo(fresh.console, "C:\\NEW.MEC");
        EXPECT_EQ(RunScripted(fresh), 1);
        EXPECT_FALSE(FileExists(drive.Host("NEW.MEC")));  // nothing created
    }
}

TEST(Faults, AFullDiskLeavesOnlyWholeLines) {
    // The file size limit stands in for a full disk: writes past it fail
    // with EFBIG, part-way through a line.
    size_t whole = 0;
    {
        SampleDrive drive("HEADER ONE\r\nHEADER TWO\r\n");
        Session session;
        ScriptTo(session.console, "C:\\FULL.MEC");
        ASSERT_EQ(RunScripted(session), 0);
        whole = ReadFile(drive.Host("FULL.MEC")).size();
    }
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // In the header, the head, the body line and the tail.
    for (const rlim_t limit : {rlim_t(5), rlim_t(60), rlim_t(whole - 200), rlim_t(whole - 1)}) {
        SCOPED_TRACE(limit);
        SampleDrive drive("HEADER ONE\r\nHEADER TWO\r\n");
        WriteFile(drive.Host("FULL.MEC"), "the old bulletin\r\n");
        Session session;
        ScriptTo(session.console, "C:\\FULL.MEC");
        rlimit small = old;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
        const int status = RunScripted(session);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(status, 1);
        EXPECT_NE(session.failure.find("cannot write the bulletin C:\\FULL.MEC"), std::string::npos) << session.failure;
        EXPECT_EQ(ReadFile(drive.Host("FULL.MEC")), "the old bulletin\r\n");
        // The partial file holds whole lines; it is kept once a body line is
        // in it (the disk filled up in the tail), and removed before.
        const std::string partial = ReadFile(drive.Host("FULL.MEC.partial"));
        EXPECT_EQ(FileExists(drive.Host("FULL.MEC.partial")), limit == whole - 1);
        EXPECT_LE(partial.size(), limit);
        if (!partial.empty()) {
            EXPECT_EQ(partial.substr(partial.size() - 2), "\r\n");
        }
    }
    signal(SIGXFSZ, oldSignal);
}

TEST(Faults, HeaderOfOneHugeLineIsCopiedInBoundedMemory) {
    TempDir dir;
    const size_t size = size_t(256) << 20;
    {
        const int fd = open(dir.File("huge.mec").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string block(1 << 20, 'x');
        for (size_t written = 0; written < size; written += block.size())
            ASSERT_EQ(write(fd, block.data(), block.size()), ssize_t(block.size()));
        close(fd);
    }
    BulletinFile file;
    OpenBulletin(file, dir.File("out.mec"), dir.File("huge.mec"));
    CloseBulletin(file);
    EXPECT_EQ(std::filesystem::file_size(dir.File("out.mec")), size + 2);
    const int fd = open(dir.File("out.mec").c_str(), O_RDONLY);
    char tail[3] = {};
    ASSERT_EQ(pread(fd, tail, 3, off_t(size - 1)), 3);
    close(fd);
    EXPECT_EQ(std::string(tail, 3), "x\r\n");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak resident kilobytes";  // far below the 256 MiB copied
}
