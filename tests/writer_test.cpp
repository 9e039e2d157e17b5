/*
 * Runs the bulletin writer against scripted keys and real files in a temporary directory, then
 * hands the result to a compiler command run through the shell. Prepare must fill the session
 * before WriteBulletin is called; the writer then consumes the queued keys, draws on the session's
 * console and writes the bulletin. When the keys run out, ScriptEnded leaves the writer at its
 * prompt, which lets tests inspect a half-finished screen or partial file. RunCompiler comes after
 * a completed bulletin, or alone through CompileOnly, and leaves its outcome in compilerStatus and
 * report.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <unistd.h>
#include <sys/stat.h>

#include "bulletin/BulletinFile.h"
#include "bulletin/ClosingScreen.h"
#include "bulletin/HandOff.h"
#include "bulletin/WriteBulletin.h"
#include "base/Failure.h"
#include "host/LastWords.h"
#include "questionnaire/Tables.h"
#include "support/TestSupport.h"

namespace {

struct WriterTest : ::testing::Test {
    TempDir dir;
    Session session;

    // Sets the options a run needs and creates an empty header file. The title argument is ignored
    // when titled is false. The command "true" succeeds without doing anything, so tests that care
    // about the compiler must replace it afterwards.
    void Prepare(bool titled, const std::string& title = "Summer news") {
        BulletinOptions& o = session.options;
        o.outputPath = dir.File("news.mec");
        o.hasTitle = titled;
        o.title = titled ? title : "";
        o.textColour = 14;
        o.textColourToken = "[yellow]";
        o.lineColour = 12;
        o.lineColourToken = "[lightred]";
        const BorderStrings b = BorderStyle(3, titled);
        o.borderTop = b.top;
        o.borderSide = b.side;
        o.borderBottom = b.bottom;
        o.titleBoxTop = b.titleBoxTop;
        WriteFile(dir.File("header.mec"), "");
        session.config.headerFilePath = dir.File("header.mec");
        session.config.compilerCommand = "true";
    }

    // Reads the typed lines back from a bulletin by searching for the left border with its two
    // colour tokens, then taking the 75 characters after it. The padding is trimmed, so trailing
    // spaces a user typed cannot be seen here. An empty path means the usual news.mec.
    std::vector<std::string> BodyLines(const std::string& path = "") {
        std::vector<std::string> lines;
        const std::string file = ReadFile(path.empty() ? dir.File("news.mec") : path);
        const std::string start = "\n[lightred]\xBA[yellow] ";
        for (size_t at = 0; (at = file.find(start, at)) != std::string::npos; ++at)
            lines.push_back(TrimRight(file.substr(at + start.size(), 75)));
        return lines;
    }
    // For a line of nothing but spaces, find_last_not_of returns npos; adding 1 wraps to 0, so the
    // whole string is erased.
    static std::string TrimRight(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }
};

// The writer on its own, ended as a run that ends there would be: -1 when
// the key script ran out.
int RunScriptedStage(Session& session) {
    // A session may be run twice, so the count from the earlier run must not carry over.
    session.bodyLines = 0;
    try {
        WriteBulletin(session);
        return 0;
    } catch (const ScriptEnded&) {
        // Moves the message about where the typed lines are into the report, where the tests can
        // read it.
        TakeLastWords(session.report);
        return -1;
    }
}

}  // namespace

TEST_F(WriterTest, TitledScreenAfterItsScroll) {
    Prepare(true);
    // No key is queued, so the writer stops at its first prompt with the opening screen still in
    // place.
    EXPECT_THROW(WriteBulletin(session), ScriptEnded);
    const Console& c = session.console;
    EXPECT_EQ(Span(c, 1, 4, 73), BodyEntryMessage());
    EXPECT_EQ(SpanColour(c, 1, 4, 73), 11);
    EXPECT_EQ(RowText(c, 2), std::string(80, ' '));
    EXPECT_EQ(RowText(c, 4).substr(0, 72), session.options.titleBoxTop);
    EXPECT_EQ(CellAt(c, 5, 8).ch, 0xBA);
    EXPECT_EQ(CellAt(c, 5, 72).ch, 0xBA);
    EXPECT_EQ(Span(c, 5, 10, 70), TitleField("Summer news"));
    EXPECT_EQ(SpanColour(c, 5, 10, 70), 14);
    EXPECT_EQ(RowText(c, 6).substr(0, 79), session.options.borderTop);
    EXPECT_EQ(SpanColour(c, 6, 1, 79), 12);
    EXPECT_EQ(Span(c, 7, 1, 3), "> _");
    EXPECT_EQ(CellAt(c, 7, 1).fg, 3);
    // The 17 input rows run from 7 to 23, which leaves row 24 empty above the bottom border.
    EXPECT_EQ(RowText(c, 24), std::string(80, ' '));
    EXPECT_EQ(RowText(c, 25).substr(0, 79), session.options.borderBottom);
}

TEST_F(WriterTest, UntitledScreenAfterItsScroll) {
    Prepare(false);
    EXPECT_THROW(WriteBulletin(session), ScriptEnded);
    const Console& c = session.console;
    EXPECT_EQ(Span(c, 1, 4, 73), BodyEntryMessage());
    EXPECT_EQ(RowText(c, 4).substr(0, 79), session.options.borderTop);
    // Without the title box, input starts two rows higher than on the titled screen, and the
    // bottom border moves up by two as well.
    EXPECT_EQ(Span(c, 5, 1, 3), "> _");
    EXPECT_EQ(RowText(c, 23).substr(0, 79), session.options.borderBottom);
    EXPECT_EQ(RowText(c, 24), std::string(80, ' '));
    EXPECT_EQ(RowText(c, 25), std::string(80, ' '));
}

TEST_F(WriterTest, StopWordAndOrdinaryLines) {
    Prepare(false);
    Answer(session.console, "Hellp");
    // Takes back the Enter that Answer queued, so that the backspace and "o" below still edit the
    // same line and turn "Hellp" into "Hello".
    session.console.keys.pop_back();
    QueueKeys(session.console, "\bo");
    session.console.keys.push_back("\r");
    // None of these ends the body: a space before or after the letter makes it an ordinary line,
    // and Escape gives an empty one. "Q " comes back as "Q" because BodyLines trims it.
    for (const char* line : {"", " q", "Q ", "qq", "quit", "\x1b"}) Answer(session.console, line);
    Answer(session.console, "q");
    WriteBulletin(session);
    EXPECT_EQ(BodyLines(), (std::vector<std::string>{"Hello", "", " q", "Q", "qq", "quit", ""}));
    // "Hello" and the six lines after it count; the closing "q" does not.
    EXPECT_EQ(session.bodyLines, 7);
}

TEST_F(WriterTest, SeventeenthLineEndsTheBody) {
    Prepare(true);
    for (int i = 1; i <= 18; ++i) Answer(session.console, "line " + std::to_string(i));
    WriteBulletin(session);  // never asks for an 18th line: its keys stay unread
    EXPECT_EQ(BodyLines().size(), 17u);
    EXPECT_EQ(BodyLines().back(), "line 17");
    // Each character is one key and Enter is another, so 7 + 1 = 8 keys are left.
    EXPECT_EQ(session.console.keys.size(), std::string("line 18").size() + 1);
}

TEST_F(WriterTest, SeventeenthInputRowIsRow23TitledAnd21Untitled) {
    for (bool titled : {true, false}) {
        Session fresh;
        // Replaces console, keys and options together, so nothing from the titled round reaches
        // the untitled one.
        session = fresh;
        Prepare(titled);
        // Sixteen answers lead to the 17th prompt: row 7 + 16 = 23 with a title, 5 + 16 = 21
        // without.
        for (int i = 1; i <= 16; ++i) Answer(session.console, "x");
        EXPECT_THROW(WriteBulletin(session), ScriptEnded);
        const int row = titled ? 23 : 21;
        EXPECT_EQ(Span(session.console, row, 1, 3), "> _") << titled;
        EXPECT_EQ(RowText(session.console, titled ? 25 : 23).substr(0, 79), session.options.borderBottom);
    }
}

// Lines are in the partial file the moment they are typed; the bulletin it
// replaces stays as it was until the last line. An early end keeps the
// partial file with lines in it and removes one without.
TEST_F(WriterTest, TypedLinesReachThePartialFileAndTheOldBulletinStays) {
    Prepare(false);
    WriteFile(dir.File("news.mec"), "old news\r\n");
    Answer(session.console, "kept");
    EXPECT_EQ(RunScriptedStage(session), -1);
    EXPECT_EQ(ReadFile(dir.File("news.mec")), "old news\r\n");
    EXPECT_EQ(BodyLines(dir.File("news.mec.partial")), std::vector<std::string>{"kept"});
    EXPECT_EQ(session.report, std::vector<std::string>{"tallowmire: " + dir.File("news.mec") +
                                                       " left as it was; the lines typed are in " +
                                                       dir.File("news.mec.partial")});
    // Cleared so that the empty report checked below can come from the second run alone.
    session.report.clear();
    // The first run used up the keys, so this one ends before a line is typed. The partial file
    // kept by the first run must be gone as well.
    EXPECT_EQ(RunScriptedStage(session), -1);  // nothing typed: no partial file
    EXPECT_FALSE(FileExists(dir.File("news.mec.partial")));
    EXPECT_TRUE(session.report.empty());
    EXPECT_EQ(ReadFile(dir.File("news.mec")), "old news\r\n");
}

// A complete bulletin replaces the file a link names (the link stays), with
// that file's permission bits; an earlier run's partial file is replaced.
TEST_F(WriterTest, ACompleteBulletinReplacesTheLinkedFileAndKeepsItsMode) {
    Prepare(false);
    WriteFile(dir.File("real.mec"), "old");
    // Mode 0640 differs from the 0644 a new file commonly gets, so a replacement that did not copy
    // the mode would show.
    chmod(dir.File("real.mec").c_str(), 0640);
    // The link target is relative, so it resolves from the link's own directory.
    std::filesystem::create_symlink("real.mec", dir.File("news.mec"));
    // The partial file takes its name from the file behind the link, not from the link itself.
    WriteFile(dir.File("real.mec.partial"), "left by an earlier run");
    Answer(session.console, "new line");
    Answer(session.console, "q");
    WriteBulletin(session);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("news.mec")));
    EXPECT_EQ(BodyLines(dir.File("real.mec")), std::vector<std::string>{"new line"});
    EXPECT_FALSE(FileExists(dir.File("real.mec.partial")));
    struct stat info {};
    ASSERT_EQ(stat(dir.File("real.mec").c_str(), &info), 0);
    // The mask drops the file type and leaves the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(WriterTest, CompilerGetsCommandAndPathAndTheHostPath) {
    Prepare(false);
    const std::string recorder = dir.File("record.sh");
    // The script writes each argument followed by a bar, and the environment variable, into files
    // beside itself. The expected "-x|path|" shows that the command is split into words while the
    // path is added as one last argument.
    WriteFile(recorder, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                        "printf '%s' \"$TALLOWMIRE_OUTPUT\" > \"$(dirname \"$0\")/env\"\n");
    chmod(recorder.c_str(), 0755);
    session.config.compilerCommand = recorder + " -x";
    Answer(session.console, "q");
    WriteBulletin(session);
    RunCompiler(session);
    EXPECT_EQ(ReadFile(dir.File("args")), "-x|" + dir.File("news.mec") + "|");
    EXPECT_EQ(ReadFile(dir.File("env")), dir.File("news.mec"));
}

TEST_F(WriterTest, DosPathRecipeThroughTheEnvironment) {
    // Maps drive C: to the temporary directory, so C:\NEWS.MEC becomes NEWS.MEC in it. It is unset
    // after the run because the environment is shared by later tests in the same process.
    setenv("TALLOWMIRE_DRIVE_C", dir.path.c_str(), 1);
    Prepare(false);
    session.options.outputPath = "C:\\NEWS.MEC";
    // The path is appended to the command, and the closing # turns it into a shell comment, so cp
    // sees just its two arguments. The variable holds the host path, which cp can open.
    session.config.compilerCommand = "cp \"$TALLOWMIRE_OUTPUT\" " + dir.File("copy.mec") + " #";
    Answer(session.console, "line");
    Answer(session.console, "q");
    WriteBulletin(session);
    RunCompiler(session);
    unsetenv("TALLOWMIRE_DRIVE_C");
    EXPECT_EQ(ReadFile(dir.File("copy.mec")), ReadFile(dir.File("NEWS.MEC")));
    EXPECT_NE(ReadFile(dir.File("copy.mec")).find("line"), std::string::npos);
}

namespace {

// Runs the hand-off alone for a command and a typed path.
Session CompileOnly(const std::string& command, const std::string& path) {
    Session session;
    session.config.compilerCommand = command;
    session.options.outputPath = path;
    RunCompiler(session);
    return session;
}

}  // namespace

TEST(Compiler, TheTypedPathIsOneArgumentAndNothingInItRuns) {
    TempDir dir;
    const std::string recorder = dir.File("record.sh");
    // The argument count is written first, so "1|path|" proves that the path was not split.
    WriteFile(recorder, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n");
    chmod(recorder.c_str(), 0755);
    // A touch started by mistake would create its file in the current directory, so that must be
    // the directory searched below.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    for (const std::string path : {"C:\\A$(touch X).MEC", "C:\\A`touch X`.MEC", "C:\\A;touch${IFS}X;.MEC",
                                   "C:\\NEWS&MORE.MEC", "C:\\IT'S \"MINE\".MEC", "C:\\A|touch X>Y.MEC"}) {
        SCOPED_TRACE(path);
        // Without this, a recorder that failed to run would be judged by the previous path's
        // output.
        std::filesystem::remove(dir.File("args"));
        CompileOnly(recorder, path);
        EXPECT_EQ(ReadFile(dir.File("args")), "1|" + path + "|");
        EXPECT_FALSE(FileExists(dir.File("X")));
        EXPECT_FALSE(FileExists(dir.File("Y.MEC")));
    }
    // Leaves the temporary directory before its object goes out of scope.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(Compiler, CommandLineLimitIs124CharactersAsTyped) {
    TempDir dir;
    const std::string path = dir.File("p.mec");
    const std::string marker = dir.File("ran");
    // "touch MARKER #xxx... PATH": padded to exactly 124 and 125 characters.
    const std::string base = "touch " + marker + " #";
    for (size_t total : {124u, 125u}) {
        // The 1 stands for the space between command and path. Base, space and path must together
        // fit in 124 characters, or the unsigned subtraction wraps. Quotes like those round
        // 'x.mec' in the failure message below are not part of the count.
        const std::string command = base + std::string(total - base.size() - 1 - path.size(), 'x');
        if (total == 124) {
            CompileOnly(command, path);
            EXPECT_TRUE(FileExists(marker));
        } else {
            // The marker from the 124-character round must go first, or the check below would find
            // it.
            std::filesystem::remove(marker);
            EXPECT_THROW(CompileOnly(command, path), RunFailure);
            EXPECT_FALSE(FileExists(marker));
        }
    }
}

TEST(Compiler, ABlankCommandRunsNothing) {
    TempDir dir;
    // Run as a shell script, this bulletin would leave a marker.
    WriteFile(dir.File("x.mec"), "touch " + dir.File("ran") + "\n");
    // With nothing in front of it, the path itself would become the command, so the file is made
    // executable to let that mistake show.
    chmod(dir.File("x.mec").c_str(), 0755);
    for (const char* command : {"", "   ", " \t "}) {
        const Session session = CompileOnly(command, dir.File("x.mec"));
        EXPECT_EQ(session.compilerStatus, 0);
        EXPECT_TRUE(session.report.empty());
    }
    EXPECT_FALSE(FileExists(dir.File("ran")));
}

TEST(Compiler, AFailingCompilerIsToldAndTheStatusKept) {
    const struct {
        std::string command, said;
    } cases[] = {
        {"exit 3 #", "the compiler failed (exit status 3): exit 3 # 'x.mec'"},
        {"no-such-compiler-anywhere", "(exit status 127)"},
        {"kill -9 $$ #", "(killed by signal 9 (Killed))"},
    };
    for (const auto& c : cases) {
        const Session session = CompileOnly(c.command, "x.mec");
        EXPECT_NE(session.compilerStatus, 0) << c.command;
        // The report is indexed next, so a wrong size has to stop the test here.
        ASSERT_EQ(session.report.size(), 1u);
        EXPECT_NE(session.report[0].find(c.said), std::string::npos) << session.report[0];
    }
    EXPECT_EQ(CompileOnly("true", "x.mec").compilerStatus, 0);
}

TEST(Compiler, TheChildStartsWithDefaultSignalsAndNoneBlocked) {
    TempDir dir;
    // Ignored and blocked signals are inherited through fork and exec. Both are set up in the
    // parent so that a child started without a reset would show them.
    const auto oldPipe = signal(SIGPIPE, SIG_IGN);
    sigset_t usr1, old;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &old);
    CompileOnly("exec grep -E '^Sig(Ign|Blk)' /proc/self/status > " + dir.File("signals") + " #", "x.mec");
    // The parent's signal state is restored before the first ASSERT, so a failure cannot leave it
    // changed for later tests.
    sigprocmask(SIG_SETMASK, &old, nullptr);
    signal(SIGPIPE, oldPipe);
    // The C library keeps two real-time signals of its own (32 and 33) as they are.
    unsigned long long blocked = 1, ignored = 1;
    ASSERT_EQ(std::sscanf(ReadFile(dir.File("signals")).c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored), 2);
    // The mask keeps bits 0 to 30, which stand for signals 1 to 31; signal n is bit n - 1, so 32
    // and 33 fall outside it. Both values start at 1 so that an unread one cannot pass for zero.
    EXPECT_EQ(blocked & 0x7fffffffULL, 0u);
    EXPECT_EQ(ignored & 0x7fffffffULL, 0u);
}
