// A board account can never become root through us: run by root, the
// programs act on a board's files with the rights of their owners, and a
// name is checked and used in one lookup. These tests need root (CI runs
// them as root); elsewhere each says so and is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/Failure.h"
#include "bulletin/BulletinFile.h"
#include "host/Files.h"
#include "support/TestSupport.h"
#include "support/Tmux.h"

namespace {

// Ids no account uses: acted on with their numbers and their folder's group.
constexpr uid_t kBoard = 4242, kMallory = 4243;

const std::string kMecca = TALLOWMIRE_MECCA;
const std::string kPreview = TALLOWMIRE_PREVIEW;

#define NEEDS_ROOT()                                                                   \
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the programs act as owners only in a run by root"

// A folder others can enter (the test helper's are 0700), owned as asked.
std::string Folder(const std::string& path, uid_t owner, mode_t mode = 0755) {
    std::filesystem::create_directories(path);
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

// A symbolic link that belongs to owner.
void LinkOf(uid_t owner, const std::string& target, const std::string& link) {
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
}

void FileOf(uid_t owner, const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    WriteFile(path, bytes);
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// A temporary folder others may enter.
struct OpenDir : TempDir {
    OpenDir() { EXPECT_EQ(chmod(path.c_str(), 0755), 0); }
};

struct Ran {
    int status;
    std::string err;
};

Ran Mecca(const std::string& folder, const std::string& arguments, const std::string& umask = "022") {
    TempDir capture;
    const std::string command = "cd " + ShellQuote(folder) + " && umask " + umask + " && " + ShellQuote(kMecca) + " " +
                                arguments + " >/dev/null 2>" + capture.File("err");
    const int status = system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(capture.File("err"))};
}

// What a forked child wrote into its pipe until it ended, and how it ended.
Ran Reaped(pid_t child, int pipe[2]) {
    close(pipe[1]);
    std::string said;
    char buffer[1024];
    for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// A root-only file an attack aims at, and what it held.
struct Victim {
    explicit Victim(const std::string& path) : path(path) { FileOf(0, path, "root's own\n", 0600); }
    bool Untouched() const {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0 && info.st_uid == 0 && ReadFile(path) == "root's own\n";
    }
    std::string path;
};

}  // namespace

// Links a board account planted: followed with that account's rights, so
// the kernel refuses what it could not write itself; a link of another
// user in a shared folder is never followed, whatever the kernel's setting.
TEST(Ownership, LinksAreFollowedWithTheirOwnersRights) {
    NEEDS_ROOT();
    OpenDir dir;
    const std::string root = Folder(dir.File("board"), 0);
    const Victim victim(dir.File("victim"));
    const std::string misc = Folder(root + "/misc", kBoard);
    FileOf(kBoard, misc + "/zz.mec", "* * * * * root touch /tmp/proof #\r\n");
    LinkOf(kBoard, victim.path, misc + "/zz.bbs");
    const Ran own = Mecca(root, "misc");
    EXPECT_EQ(own.status, 1);
    EXPECT_TRUE(victim.Untouched());
    EXPECT_NE(own.err.find("tallowmire-mecca: acting as 4242 for misc"), std::string::npos) << own.err;

    const std::string upload = Folder(root + "/upload", 0, 01777);
    const std::string sub = Folder(upload + "/m", kMallory);
    FileOf(kMallory, sub + "/b.mec", "x\r\n");
    LinkOf(kMallory, victim.path, sub + "/b.bbs");
    EXPECT_EQ(Mecca(root, "upload").status, 1);
    EXPECT_TRUE(victim.Untouched());

    FileOf(kMallory, upload + "/c.mec", "x\r\n");
    LinkOf(kMallory, victim.path, upload + "/c.bbs");
    const Ran shared = Mecca(root, "upload/c.mec");
    EXPECT_EQ(shared.status, 1);
    EXPECT_NE(shared.err.find("the link upload/c.bbs in a shared folder belongs to another user: not followed"),
              std::string::npos)
        << shared.err;
    EXPECT_TRUE(victim.Untouched());

    // A dangling link: no new file of root's through it.
    FileOf(kBoard, misc + "/d.bbs", "shown\r\n");
    LinkOf(kBoard, root + "/made-by-root.mec", misc + "/d.mec");
    FileOf(kBoard, misc + "/art.ans", "art\r\n");
    LinkOf(kBoard, root + "/made-by-root-too.mec", misc + "/art.mec");
    EXPECT_EQ(Mecca(root, "--decompile -o misc/d.mec misc/d.bbs").status, 1);
    EXPECT_EQ(Mecca(root, "--from-ansi -o misc/art.mec misc/art.ans").status, 1);
    EXPECT_FALSE(FileExists(root + "/made-by-root.mec"));
    EXPECT_FALSE(FileExists(root + "/made-by-root-too.mec"));
}

// A source reads only what its owner could: an include of a root-only file
// fails for the board's account, whoever runs the compile.
TEST(Ownership, ASourceReadsWithItsOwnersRights) {
    NEEDS_ROOT();
    OpenDir dir;
    const std::string root = Folder(dir.File("board"), 0);
    const Victim secret(root + "/shadow");
    const std::string misc = Folder(root + "/misc", kBoard);
    FileOf(kBoard, misc + "/inc.mec", "[include " + secret.path + "]\r\n");
    FileOf(kBoard, misc + "/up.mec", "[include ..\\shadow]\r\n");
    const Ran theirs = Mecca(root, "misc/inc.mec misc/up.mec");
    EXPECT_EQ(theirs.status, 1);
    EXPECT_NE(theirs.err.find("Error opening"), std::string::npos) << theirs.err;
    EXPECT_FALSE(FileExists(misc + "/inc.bbs"));
    EXPECT_FALSE(FileExists(misc + "/up.bbs"));
    // Root's own source may.
    FileOf(0, root + "/mine.mec", "[include shadow]\r\n");
    EXPECT_EQ(Mecca(root, "mine.mec").status, 0);
    EXPECT_EQ(ReadFile(root + "/mine.bbs").rfind("root's own", 0), 0u);
}

// The preview plays a display with its owner's rights: what the board's
// display links is read as the board, and root's own display reads it.
TEST(Ownership, APreviewLinksWithTheDisplaysOwnersRights) {
    NEEDS_ROOT();
    OpenDir dir;
    const std::string misc = Folder(dir.File("misc"), kBoard);
    FileOf(0, misc + "/secret.bbs", "root's own\r\n", 0600);
    for (const auto& [owner, shown] : {std::pair{kBoard, false}, std::pair{uid_t(0), true}}) {
        FileOf(owner, misc + "/show.mec", "[link]secret\r\n");
        const std::string command = ShellQuote(kPreview) + " --trace " + ShellQuote(misc + "/show.mec") + " 2>&1";
        std::string said;
        if (FILE* out = popen(command.c_str(), "r")) {
            char buffer[1024];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) said.append(buffer, n);
            pclose(out);
        }
        EXPECT_EQ(said.find("root's own") != std::string::npos, shown) << said;
        EXPECT_EQ(said.find("acting as 4242") != std::string::npos, !shown) << said;
    }
}

// New outputs are their folder's owner's, with 0666 less the umask; a
// replaced one keeps its owner, group and mode.
TEST(Ownership, NewFilesBelongToTheFoldersOwnerAsTheUmaskSays) {
    NEEDS_ROOT();
    OpenDir dir;
    const std::string root = Folder(dir.File("board"), 0);
    const std::string misc = Folder(root + "/misc", kBoard);
    for (const auto& [umask, mode] : {std::pair{"022", 0644}, std::pair{"077", 0600}}) {
        SCOPED_TRACE(umask);
        FileOf(kBoard, misc + "/news.mec", "news\r\n");
        std::filesystem::remove(misc + "/news.bbs");
        ASSERT_EQ(Mecca(root, "misc/news.mec", umask).status, 0);
        struct stat info {};
        ASSERT_EQ(stat((misc + "/news.bbs").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kBoard);
        EXPECT_EQ(info.st_mode & 07777, mode_t(mode));
    }
    FileOf(kMallory, misc + "/news.bbs", "old", 0640);
    ASSERT_EQ(Mecca(root, "misc/news.mec", "077").status, 0);
    struct stat info {};
    ASSERT_EQ(stat((misc + "/news.bbs").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kMallory);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(misc + "/news.bbs"), "news\r\n");
}

// Entry 4 runs with the rights of the configuration's owner, with that
// user's HOME, USER and LOGNAME; a configuration anyone may change is not
// used by root at all.
TEST(Ownership, EntryFourRunsAsTheConfigurationsOwner) {
    NEEDS_ROOT();
    OpenDir dir;
    const std::string drive = Folder(dir.File("c"), 0);
    Folder(drive + "/MAX", kBoard);
    Folder(drive + "/MAX/TREVOLT", kBoard);
    const std::string out = drive + "/MAX/who";
    FileOf(kBoard, drive + "/MAX/TREVOLT/TREVOLT.CFG",
           "t\r\nC:\\MAX\\HEADER.MEC\r\n0\r\nid -u >" + out + "; echo $USER $HOME >>" + out + " #\r\nend\r\n");
    FileOf(kBoard, drive + "/MAX/HEADER.MEC", "H\r\n");
    setenv("TALLOWMIRE_DRIVE_C", drive.c_str(), 1);
    Session session;
    QueueKeys(session.console, "xyc:\\max\\News.mec\r\rn15\r2\r9\rnQ\r");
    EXPECT_EQ(RunScripted(session), 0);
    EXPECT_EQ(ReadFile(out), "4242\n4242 /\n");
    struct stat info {};
    ASSERT_EQ(stat((drive + "/MAX/News.mec").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kBoard);

    ASSERT_EQ(chmod((drive + "/MAX/TREVOLT/TREVOLT.CFG").c_str(), 0666), 0);
    Session open;
    QueueKeys(open.console, "xy");
    EXPECT_EQ(RunScripted(open), 1);
    EXPECT_NE(open.failure.find("may be written by anyone"), std::string::npos) << open.failure;
    unsetenv("TALLOWMIRE_DRIVE_C");
}

// Two runs on one bulletin named in different case: the second is refused
// as a second run on the same name is, and the first's file is whole.
TEST(Ownership, TwoRunsOnNamesOfDifferentCase) {
    TempDir dir;
    WriteFile(dir.File("h.mec"), "HDR\r\n");
    BulletinFile first, second;
    OpenBulletin(first, dir.File("NEWBUL.MEC"), dir.File("h.mec"));
    try {
        OpenBulletin(second, dir.File("newbul.mec"), dir.File("h.mec"));
        ADD_FAILURE() << "a second run on the same bulletin was let in";
    } catch (const RunFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("another run is writing it"), std::string::npos) << failure.what();
    }
    CloseBulletin(first);
    EXPECT_EQ(ReadFile(dir.File("NEWBUL.MEC")), "HDR\r\n");
    EXPECT_FALSE(FileExists(dir.File("newbul.mec")));
}

// A run that is not root's never takes a file from its owner: a replace
// that cannot keep the owner goes ahead only where the owner can still
// read the new file.
TEST(Ownership, AReplaceNeverTakesAFileFromItsOwner) {
    NEEDS_ROOT();
    OpenDir dir;
    const std::string shared = Folder(dir.File("shared"), 0, 0777);
    FileOf(kMallory, shared + "/private.bbs", "board's", 0600);
    FileOf(kMallory, shared + "/public.bbs", "board's", 0644);
    int answers[2];
    ASSERT_EQ(pipe(answers), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(kBoard) != 0 || setuid(kBoard) != 0) _exit(2);
        const FileResult refused = ReplaceFile(shared + "/private.bbs", "mine");
        const FileResult allowed = ReplaceFile(shared + "/public.bbs", "mine");
        const std::string said = refused.why + "\n" + allowed.why + "\n" + allowed.note +
                                 (refused.outcome == FileResult::Outcome::Refused ? "" : "\nnot refused");
        if (write(answers[1], said.data(), said.size()) < 0) _exit(3);
        _exit(0);
    }
    const auto [status, said] = Reaped(child, answers);
    ASSERT_EQ(status, 0);
    EXPECT_NE(said.find("it belongs to 4243, who could not read the new file"), std::string::npos) << said;
    EXPECT_EQ(ReadFile(shared + "/private.bbs"), "board's");
    EXPECT_EQ(ReadFile(shared + "/public.bbs"), "mine");
    EXPECT_NE(said.find("still lets 4243 read it"), std::string::npos) << said;
}

// A name swapped between a file and another user's link while root compiles
// it, hundreds of times: the link's target is never written.
TEST(Ownership, ANameSwappedDuringACompileNeverRedirectsIt) {
    NEEDS_ROOT();
    OpenDir dir;
    const std::string root = Folder(dir.File("board"), 0);
    const std::string upload = Folder(root + "/upload", 0, 01777);
    const Victim victim(dir.File("victim"));
    FileOf(kMallory, upload + "/x.mec", "pwned by race\r\n");
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const std::string link = upload + "/.x.link", file = upload + "/.x.file", name = upload + "/x.bbs";
        while (!done) {
            unlink(link.c_str());
            if (symlink(victim.path.c_str(), link.c_str()) != 0 || lchown(link.c_str(), kMallory, kMallory) != 0) continue;
            rename(link.c_str(), name.c_str());
            WriteFile(file, "plain");
            rename(file.c_str(), name.c_str());
        }
    });
    for (int i = 0; i < 300 && victim.Untouched(); ++i) Mecca(root, "upload/x.mec");
    done = true;
    swapper.join();
    EXPECT_TRUE(victim.Untouched());
}

// A source its reader may not read is said to be unreadable, with the
// system's reason, not missing: as a board account with a mode-000 file.
TEST(Ownership, AnUnreadableSourceSaysWhy) {
    NEEDS_ROOT();
    OpenDir dir;
    const std::string misc = Folder(dir.File("misc"), kBoard, 0777);
    FileOf(kBoard, misc + "/welcome.mec", "hi\r\n", 0);
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(said[1], 2);
        if (chdir(misc.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(kBoard) != 0 || setuid(kBoard) != 0) _exit(9);
        execl(kMecca.c_str(), kMecca.c_str(), "welcome.mec", static_cast<char*>(nullptr));
        _exit(8);
    }
    const auto [status, err] = Reaped(child, said);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "welcome.mec: error: cannot read welcome.mec: Permission denied\n");
}

// A new bulletin gets 0666 less the umask, as every new output does.
TEST(Ownership, ANewBulletinFollowsTheUmask) {
    TempDir dir;
    WriteFile(dir.File("h.mec"), "HDR\r\n");
    for (const auto& [mask, mode] : {std::pair{022, 0644}, std::pair{077, 0600}}) {
        const mode_t before = umask(mode_t(mask));
        BulletinFile file;
        const std::string name = dir.File("new" + std::to_string(mask) + ".mec");
        OpenBulletin(file, name, dir.File("h.mec"));
        CloseBulletin(file);
        umask(before);
        struct stat info {};
        ASSERT_EQ(stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode_t(mode)) << mask;
    }
}
