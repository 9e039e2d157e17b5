// tallowmire-mecca as a sysop runs it: real files, a real child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "support/TestSupport.h"
#include "support/Tmux.h"

namespace {

const std::string kMecca = TALLOWMIRE_MECCA;

struct Result {
    int status;
    std::string out, err;
};

// Runs tallowmire-mecca with the arguments (shell words) in folder.
Result Mecca(const std::string& folder, const std::string& arguments, const std::string& environment = "") {
    TempDir capture;
    const std::string command = "cd " + ShellQuote(folder) + " && " + environment + " " + ShellQuote(kMecca) + " " +
                                arguments + " >" + capture.File("out") + " 2>" + capture.File("err");
    const int status = system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(capture.File("out")), ReadFile(capture.File("err"))};
}

void MakeOlder(const std::string& path) {
    struct utimbuf times {1000000000, 1000000000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

}  // namespace

// .mec is assumed, the .bbs lands beside the source with its extension in
// lower case, DOS paths go through the drive folders, and a clean compile
// says nothing.
TEST(MeccaProgram, CompilesBesideTheSourceAndSaysNothingWhenClean) {
    TempDir dir;
    ASSERT_EQ(system(("mkdir -p " + dir.File("c/max/misc")).c_str()), 0);
    WriteFile(dir.File("NEWS.MEC"), "[yellow]News\r\n");
    Result r = Mecca(dir.path, "NEWS");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(ReadFile(dir.File("NEWS.bbs")), "\x16\x01\x10\x8eNews\r\n");

    WriteFile(dir.File("c/max/misc/bulletin.mec"), "Hi\r\n");
    r = Mecca(dir.path, "'C:\\MAX\\MISC\\BULLETIN.MEC'", "TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.File("c")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("c/max/misc/bulletin.bbs")), "Hi\r\n");
}

// A file with an error gets no new .bbs (an old one stays exactly as it was),
// the others are still compiled, and the status says so.
TEST(MeccaProgram, AnErrorLeavesTheOldDisplayFileAndTheOthersAreCompiled) {
    TempDir dir;
    WriteFile(dir.File("bad.mec"), "fine\r\n[yelow]\r\n");
    WriteFile(dir.File("bad.bbs"), "the live file");
    WriteFile(dir.File("good.mec"), "[lightred on lightblue]x");
    const Result r = Mecca(dir.path, "bad.mec good.mec");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "bad.mec:2: warning: Label reference `yelow' is not preceded by a `goto'.\n"
              "bad.mec:2: error: Undefined symbol: `yelow'\n"
              "good.mec:1: warning: Invalid background colour: lightblue\n");
    EXPECT_EQ(ReadFile(dir.File("bad.bbs")), "the live file");
    EXPECT_EQ(ReadFile(dir.File("good.bbs")), "\x16\x01\x10\x9cx");

    const Result missing = Mecca(dir.path, "gone.mec");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "gone.mec: error: File not found: `gone.mec'\n");
}

// -o names the output file for one source, the folder for several (or for one
// where it is a folder); -t compiles only what is newer than its .bbs.
TEST(MeccaProgram, OutputNamesAndNewerOnly) {
    TempDir dir;
    ASSERT_EQ(system(("mkdir " + dir.File("out")).c_str()), 0);
    WriteFile(dir.File("a.mec"), "A");
    WriteFile(dir.File("b.mec"), "B");
    EXPECT_EQ(Mecca(dir.path, "-o other.bbs a.mec").status, 0);
    EXPECT_EQ(ReadFile(dir.File("other.bbs")), "A");
    EXPECT_EQ(Mecca(dir.path, "-o out a.mec b.mec").status, 0);
    EXPECT_EQ(ReadFile(dir.File("out/a.bbs")) + ReadFile(dir.File("out/b.bbs")), "AB");
    EXPECT_EQ(Mecca(dir.path, "-o out b").status, 0);

    EXPECT_EQ(Mecca(dir.path, "a.mec b.mec").status, 0);
    WriteFile(dir.File("a.bbs"), "kept");
    MakeOlder(dir.File("a.mec"));
    WriteFile(dir.File("b.mec"), "new B");
    MakeOlder(dir.File("b.bbs"));
    EXPECT_EQ(Mecca(dir.path, "-t a.mec b.mec").status, 0);
    EXPECT_EQ(ReadFile(dir.File("a.bbs")), "kept");
    EXPECT_EQ(ReadFile(dir.File("b.bbs")), "new B");
}

TEST(MeccaProgram, UsageRipAndListing) {
    TempDir dir;
    EXPECT_EQ(Mecca(dir.path, "").status, 2);
    EXPECT_EQ(Mecca(dir.path, "--bogus x.mec").status, 2);
    const Result rip = Mecca(dir.path, "-r x.mec");
    EXPECT_EQ(rip.status, 2);
    EXPECT_NE(rip.err.find("not supported"), std::string::npos);
    EXPECT_EQ(Mecca(dir.path, "--help").status, 0);

    WriteFile(dir.File("x.bbs"), std::string("\x0c\x16\x01\x10\x8eHi\x19\xc4\x05\r\n", 12));
    const Result list = Mecca(dir.path, "--list x.bbs");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out,
              "0  0c  cls\n"
              "1  16 01 10 8e  yellow\n"
              "5  48 69  text \"Hi\"\n"
              "7  19 c4 05  run of 5 \"\\xc4\"\n"
              "10  0d 0a  line end\n");
}

// The preview's check is the compiler's diagnosis, on standard output; a
// warning alone fails it, as the sysop asked for a clean file.
TEST(MeccaProgram, PreviewCheckIsTheCompilersDiagnosis) {
    TempDir dir;
    WriteFile(dir.File("warn.mec"), "[/cls]\r\n[yellow on lightblue]x\r\n");
    WriteFile(dir.File("clean.mec"), "[yellow on blue]x\r\n[1line]\r\n[300]\r\n");
    const auto check = [&](const std::string& file, std::string& out) {
        TempDir capture;
        const int status = system(("cd " + ShellQuote(dir.path) + " && " + ShellQuote(TALLOWMIRE_PREVIEW) +
                                   " --check " + file + " >" + capture.File("out") + " 2>&1").c_str());
        out = ReadFile(capture.File("out"));
        return WEXITSTATUS(status);
    };
    std::string out;
    EXPECT_EQ(check("warn.mec", out), 1);
    EXPECT_EQ(out,
              "warn.mec:1: warning: Reserved word used as a token: `cls'!\n"
              "warn.mec:2: warning: Invalid background colour: lightblue\n");
    EXPECT_EQ(check("clean.mec", out), 0);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(FileExists(dir.File("clean.bbs")));
}

// --trace prints each code as it plays, with the source line that wrote it
// and where the caller's cursor and the More count are after it; a linked
// file's codes under its own name. The notes name the source line too.
TEST(MeccaProgram, PreviewTraceAndNotesNameTheSourceLine) {
    TempDir dir;
    WriteFile(dir.File("t.mec"), "[yellow]Hi [user]\r\n[goto end]\r\nskipped\r\n[/end][xtern_run]prog\r\n[link]part\r\n");
    WriteFile(dir.File("part.mec"), "in part\r\n");
    TempDir capture;
    const int status = system(("cd " + ShellQuote(dir.path) + " && " + ShellQuote(TALLOWMIRE_PREVIEW) +
                               " --trace t.mec >" + capture.File("out") + " 2>" + capture.File("err")).c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(capture.File("out")),
              "== t.mec\n"
              "0  16 01 10 8e  yellow  t.mec:1  row 1 column 1 more 1\n"
              "4  48 69 20  text \"Hi \"  t.mec:1  row 1 column 4 more 1\n"
              "7  06 02  user  t.mec:1  row 1 column 17 more 1\n"
              "9  0d 0a  line end  t.mec:1  row 2 column 1 more 2\n"
              "11  0f 56 30 30 30 32 39 0d 0a  goto 00029  t.mec:2  row 2 column 1 more 2\n"
              "29  17 58 52 70 72 6f 67 0d 0a  xtern_run prog  t.mec:4  row 2 column 1 more 2\n"
              "== part\n"
              "0  69 6e 20 70 61 72 74  text \"in part\"  " + dir.path + "/part.mec:1  row 2 column 8 more 2\n"
              "7  0d 0a  line end  " + dir.path + "/part.mec:1  row 3 column 1 more 3\n"
              "== t.mec\n"
              "38  17 4c 70 61 72 74 0d 0a  link part  t.mec:5  row 3 column 1 more 3\n");
    EXPECT_EQ(ReadFile(capture.File("err")),
              "tallowmire-preview: t.mec:4: [xtern_run]: an outside program needs the board itself: nothing shown\n");

    // Text goes on in one stretch only while it keeps to one source line.
    WriteFile(dir.File("two.mec"), "ab[\r\n]cd\r\n");
    ASSERT_EQ(system(("cd " + ShellQuote(dir.path) + " && " + ShellQuote(TALLOWMIRE_PREVIEW) + " --trace two.mec >" +
                      capture.File("two")).c_str()),
              0);
    EXPECT_EQ(ReadFile(capture.File("two")),
              "== two.mec\n"
              "0  61 62  text \"ab\"  two.mec:1  row 1 column 3 more 1\n"
              "2  63 64  text \"cd\"  two.mec:2  row 1 column 5 more 1\n"
              "4  0d 0a  line end  two.mec:2  row 2 column 1 more 2\n");
}

// --decompile writes FILE.mec beside each .bbs (.bbs assumed), never over an
// existing source that -o does not name; the others are still done.
TEST(MeccaProgram, DecompileBesideEachFileAndKeepsAnExistingSource) {
    TempDir dir;
    WriteFile(dir.File("a.bbs"), "\x0c\x16\x01\x10\x8eHi\r\n");
    WriteFile(dir.File("b.bbs"), "B\r\n");
    WriteFile(dir.File("b.mec"), "[comment the sysop's own source]B\r\n");
    Result r = Mecca(dir.path, "--decompile a b");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "b.bbs: error: b.mec exists: not replaced (name it with -o to replace it)\n");
    EXPECT_EQ(ReadFile(dir.File("a.mec")), "[cls][yellow]Hi\r\n");
    EXPECT_EQ(ReadFile(dir.File("b.mec")), "[comment the sysop's own source]B\r\n");

    r = Mecca(dir.path, "--decompile -o b.mec b.bbs");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("b.mec")), "B\r\n");
    EXPECT_EQ(Mecca(dir.path, "--decompile gone").err, "gone.bbs: error: File not found: `gone.bbs'\n");
}

// The command line as sysops know it from the board's own compiler: a folder,
// a wildcard the shell left alone, the two-name form, "--"; one line for a bad
// option or an output that cannot be written.
TEST(MeccaProgram, FoldersWildcardsAndTheTwoNameForm) {
    TempDir dir;
    ASSERT_EQ(system(("mkdir -p " + dir.File("show/sub") + " " + dir.File("other")).c_str()), 0);
    WriteFile(dir.File("show/B.MEC"), "B");
    WriteFile(dir.File("show/a.mec"), "[save]A");
    WriteFile(dir.File("show/sub/c.mec"), "[load]C");
    WriteFile(dir.File("show/note.txt"), "not a source");
    ASSERT_EQ(symlink("../other", dir.File("show/link").c_str()), 0);
    WriteFile(dir.File("other/d.mec"), "D");
    Result r = Mecca(dir.path, "show");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("show/B.bbs")) + ReadFile(dir.File("show/a.bbs")), "BA");
    EXPECT_EQ(ReadFile(dir.File("show/sub/c.bbs")), "\x16\x01\x10\x87" "C");  // a's saved colour, in byte order
    EXPECT_FALSE(FileExists(dir.File("other/d.bbs")));

    WriteFile(dir.File("other/One.Mec"), "1");
    WriteFile(dir.File("other/two.mec"), "2");
    EXPECT_EQ(Mecca(dir.path + "/other", "'*.MEC'").status, 0);
    EXPECT_EQ(ReadFile(dir.File("other/One.bbs")) + ReadFile(dir.File("other/two.bbs")), "12");
    EXPECT_EQ(Mecca(dir.path, "'none*.mec'").err, "none*.mec: error: File not found: `none*.mec'\n");

    EXPECT_EQ(Mecca(dir.path, "other/two.mec new.bbs").status, 0);
    EXPECT_EQ(ReadFile(dir.File("new.bbs")), "2");
    WriteFile(dir.File("-x.mec"), "X");
    EXPECT_EQ(Mecca(dir.path, "-- -x").status, 0);
    EXPECT_EQ(ReadFile(dir.File("-x.bbs")), "X");

    for (const char* option : {"--recursive", "-x"}) {
        r = Mecca(dir.path, std::string(option) + " a.mec");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tallowmire-mecca: unknown option " + std::string(option) + " (see --help)\n");
    }
    r = Mecca(dir.path, "-o missing/ show");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tallowmire-mecca: cannot write missing/: No such file or directory\n");
    r = Mecca(dir.path, "-o missing/x.bbs other/two");
    EXPECT_EQ(r.err, "other/two.mec: error: cannot write missing/x.bbs: No such file or directory\n");
}

// An output that is no regular file is refused before anything is written;
// an output through a link replaces the linked file and keeps the link.
TEST(MeccaProgram, OutputsAreRegularFilesOrNewNames) {
    TempDir dir;
    WriteFile(dir.File("a.mec"), "A");
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    Result r = Mecca(dir.path, "-o fifo a.mec");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "a.mec: error: cannot write fifo: not a regular file\n");
    struct stat info {};
    ASSERT_EQ(lstat(dir.File("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    WriteFile(dir.File("real.bbs"), "old");
    ASSERT_EQ(symlink("real.bbs", dir.File("link.bbs").c_str()), 0);
    EXPECT_EQ(Mecca(dir.path, "-o link.bbs a.mec").status, 0);
    ASSERT_EQ(lstat(dir.File("link.bbs").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(dir.File("real.bbs")), "A");

    // As root on a board whose files belong to another user: the owner stays.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.File("real.bbs").c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(dir.File("real.bbs").c_str(), 0640), 0);
        EXPECT_EQ(Mecca(dir.path, "-o real.bbs a.mec").status, 0);
        ASSERT_EQ(stat(dir.File("real.bbs").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    // An output that is the input, through a hard link, is refused.
    ASSERT_EQ(link(dir.File("a.mec").c_str(), dir.File("same.bbs").c_str()), 0);
    EXPECT_EQ(Mecca(dir.path, "a.mec same.bbs").status, 1);
    EXPECT_EQ(ReadFile(dir.File("a.mec")), "A");
}

// Bytes quoted from a source reach the terminal harmless: control bytes as
// ^X, the whole message kept; a failed write to standard output is an error.
TEST(MeccaProgram, MessagesCarryNoControlBytes) {
    TempDir dir;
    WriteFile(dir.File("esc.mec"), std::string("[goto a\x1b" "c\x07z]\r\n[goto \x1b[?1049h]\r\n", 32));
    const Result r = Mecca(dir.path, "esc.mec");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("esc.mec:1: error: Undefined symbol: `a^[c^Gz'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("esc.mec:2: error: Undefined symbol: `^[[?1049h'"), std::string::npos) << r.err;

    WriteFile(dir.File("x.bbs"), "text\r\n");
    const int status = system(("cd " + ShellQuote(dir.path) + " && " + ShellQuote(kMecca) +
                               " --list x.bbs >/dev/full 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// --from-ansi: FILE.mec beside each .ans (.ans assumed), never over an
// existing source unless -o names it; the warnings name the file.
TEST(MeccaProgram, FromAnsiBesideEachFile) {
    TempDir dir;
    WriteFile(dir.File("logo.ans"), "\x1b[1;33mLOGO\x1b[0m\r\n");
    Result r = Mecca(dir.path, "--from-ansi logo");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("logo.mec")), "[yellow]LOGO\r\n");
    r = Mecca(dir.path, "--from-ansi logo.ans");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "logo.ans: error: logo.mec exists: not replaced (name it with -o to replace it)\n");
    WriteFile(dir.File("art.ans"), "a\x16\x01\x1e" "b");
    r = Mecca(dir.path, "--from-ansi -o art.mec art");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "art.ans: warning: row 1, column 2: byte 16 is an AVATAR code to the board, shown as the board "
                     "shows the raw file\n");
    EXPECT_EQ(Mecca(dir.path, "art.mec").status, 0);
}

// Command lines as a sysop who knows the board's compiler types them, each
// in a fresh folder: what each writes, what it leaves alone, what it says.
TEST(MeccaProgram, CommandLinesPlaceOutputsAsTheBoardsCompilerDoes) {
    const struct {
        const char* name;
        std::vector<std::string> files;  // made first (a name ending in / is a folder)
        std::string arguments;
        int status;
        std::vector<std::string> written, absent;
        std::string said;  // a part of what it says ("" for nothing at all)
    } cases[] = {
        {"a wildcard and an output folder", {"welcome.mec", "news.mec", "live/"}, "'*.mec' live/", 0,
         {"live/welcome.bbs", "live/news.bbs"}, {"welcome.bbs", "news.bbs"}, ""},
        {"the shell's expansion and a folder holding no .mec", {"welcome.mec", "news.mec", "live/"}, "*.mec live", 0,
         {"live/welcome.bbs", "live/news.bbs"}, {"welcome.bbs"}, ""},
        {"an output folder that does not exist", {"welcome.mec"}, "welcome.mec nowhere/", 1, {}, {"welcome.bbs"},
         "nowhere/"},
        {"two folders of sources", {"display/a.mec", "misc/b.mec"}, "display/ misc/", 0,
         {"display/a.bbs", "misc/b.bbs"}, {}, ""},
        {"an empty folder", {"empty/"}, "empty", 1, {}, {}, "empty"},
        {"an empty folder with -t", {"empty/"}, "-t empty", 0, {}, {}, "empty"},
        {"a source and its output without extensions", {"welcome.mec"}, "welcome wout", 0, {"wout.bbs"}, {"welcome.bbs"},
         ""},
        {"... where the output is a source too", {"welcome.mec", "wout.mec"}, "welcome wout", 2, {},
         {"wout.bbs", "welcome.bbs"}, "reads two ways"},
        {"options in either case", {"welcome.mec"}, "-T -V welcome", 0, {"welcome.bbs"}, {},
         "welcome.mec -> welcome.bbs"},
        {"a folder mirrored under -o", {"tree/a/news.mec", "tree/b/news.mec", "out/"}, "-o out tree", 0,
         {"out/a/news.bbs", "out/b/news.bbs"}, {"tree/a/news.bbs"}, ""},
        {"two files flat onto one name", {"a/news.mec", "b/news.mec", "out/"}, "-o out a/news.mec b/news.mec", 1, {},
         {"out/news.bbs"}, "would both be written as out/news.bbs"},
        {"several files and -o of no folder", {"a.mec", "b.mec"}, "-o out3 a b", 1, {}, {"out3"}, "must name a folder"},
        {"two sources of one name in two cases", {"NEWS.MEC", "news.mec", "out/"}, "-o out NEWS.MEC news.mec", 1, {},
         {"out/NEWS.bbs", "out/news.bbs"}, "nothing written"},
        {"a decompile never shadows a source of another case", {"WELCOME.MEC", "WELCOME.BBS"},
         "--decompile WELCOME.BBS", 1, {}, {"WELCOME.mec"}, "WELCOME.MEC exists"},
        {"... nor replaces one in an output folder", {"display/a.bbs", "display/a.mec"}, "--decompile -o display display",
         1, {}, {}, "exists"},
        {"a conversion never shadows a source of another case", {"WELCOME.MEC", "WELCOME.ANS"}, "--from-ansi WELCOME.ANS",
         1, {}, {"WELCOME.mec"}, "WELCOME.MEC exists"},
        {"--decompile takes display files only", {"c.ans"}, "--decompile c.ans", 1, {}, {"c.mec"}, "--decompile takes .bbs"},
        {"modes one at a time", {"x.bbs"}, "--decompile --from-ansi x", 2, {}, {"x.mec"}, "one at a time"},
        {"--list with a mode", {"x.bbs"}, "--list --decompile x", 2, {}, {"x.mec"}, "one at a time"},
        {"an output beside a file of another case", {"WELCOME.MEC", "WELCOME.BBS"}, "WELCOME.MEC", 0, {"WELCOME.bbs"}, {},
         "WELCOME.bbs is written beside WELCOME.BBS"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        TempDir dir;
        for (const std::string& file : t.files) {
            std::filesystem::create_directories(std::filesystem::path(dir.File(file)).parent_path());
            if (file.back() == '/') continue;
            const bool compiled = file.size() > 4 && (file.substr(file.size() - 4) == ".bbs" || file.substr(file.size() - 4) == ".BBS");
            WriteFile(dir.File(file), compiled ? "shown\r\n" : "source\r\n");
        }
        const std::string before = t.files.size() > 1 ? ReadFile(dir.File(t.files[1])) : "";
        const Result r = Mecca(dir.path, t.arguments);
        EXPECT_EQ(r.status, t.status) << r.err;
        for (const std::string& file : t.written) EXPECT_TRUE(FileExists(dir.File(file))) << file << "\n" << r.err;
        for (const std::string& file : t.absent) EXPECT_FALSE(FileExists(dir.File(file))) << file;
        if (t.said.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(t.said), std::string::npos) << r.err;
        }
        if (t.files.size() > 1 && t.files[1].back() != '/') {
            EXPECT_EQ(ReadFile(dir.File(t.files[1])), before);
        }
    }
}

// A display file past the largest any compiler writes: an error that names
// the limit, for the listing and the decompiler (sparse: no disk is used).
TEST(MeccaProgram, DisplayFilesPastSixteenMebibytesAreRefused) {
    TempDir dir;
    WriteFile(dir.File("big.bbs"), "");
    ASSERT_EQ(truncate(dir.File("big.bbs").c_str(), (off_t(16) << 20) + 1), 0);
    Result r = Mecca(dir.path, "--list big.bbs");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("larger than 16 MiB"), std::string::npos) << r.err;
    r = Mecca(dir.path, "--decompile big");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("larger than 16 MiB"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir.File("big.mec")));
}

// On a real run the output reaches the disk before it takes the old file's
// place, and the folder after: data synced, renamed, folder synced.
TEST(MeccaProgram, AnOutputIsSyncedThenRenamedThenItsFolderSynced) {
    if (system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed (script/setup test installs it)";
    TempDir dir;
    WriteFile(dir.File("news.mec"), "News\r\n");
    WriteFile(dir.File("news.bbs"), "old");
    const std::string log = dir.File("calls");
    // (LeakSanitizer cannot run under ptrace: off for this run of a sanitizer build.)
    ASSERT_EQ(system(("cd " + ShellQuote(dir.path) + " && ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " + ShellQuote(log) +
                      " -e trace=fdatasync,fsync,rename,renameat,renameat2 " + ShellQuote(kMecca) + " news.mec")
                         .c_str()),
              0);
    const std::string calls = ReadFile(log);
    const size_t synced = calls.find("fdatasync("), renamed = calls.find("rename"), folder = calls.find("fsync(", renamed);
    ASSERT_NE(synced, std::string::npos) << calls;
    ASSERT_NE(renamed, std::string::npos) << calls;
    ASSERT_NE(folder, std::string::npos) << calls;
    EXPECT_LT(synced, renamed) << calls;
    EXPECT_NE(calls.find("news.bbs", renamed), std::string::npos) << calls;
    EXPECT_EQ(ReadFile(dir.File("news.bbs")), "News\r\n");
}
