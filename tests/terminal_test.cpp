// The real program in a real terminal: tmux panes of 80x25.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "support/TerminalRun.h"

namespace {

const std::string kBinary = TALLOWMIRE_BINARY;

}  // namespace

TEST_F(TerminalTest, TitleScreenReadsAsTextThenAKeyCutsTheDissolve) {
    Tmux t(Command());
    ASSERT_TRUE(t.WaitFor("Press [ANY] to Continue"));
    EXPECT_EQ(At(t, 8, 30, 15), "Tallowmire 1.01");
    EXPECT_EQ(At(t, 9, 26, 11), "by Kalderon");
    EXPECT_EQ(At(t, 11, 15, 46), "Tallowmire 1.0 Maximus Version. Make Bulletins");
    EXPECT_EQ(At(t, 12, 15, 2), "at");
    EXPECT_EQ(At(t, 12, 19, 9), "ZAVURARID");
    EXPECT_EQ(At(t, 12, 40, 21), "For your Maximus BBS!");
    EXPECT_EQ(At(t, 18, 28, 23), "Press [ANY] to Continue");
    EXPECT_EQ(t.Line(1), std::string(80, ' '));
    EXPECT_EQ(t.Line(25), std::string(80, ' '));
    EXPECT_EQ(t.Query("#{cursor_flag}"), "0");  // no hardware cursor shown
    t.Literal("x");
    t.Keys("F1");  // cuts the dissolve
    ASSERT_TRUE(t.WaitFor("Enter FULL path", 5));
    EXPECT_EQ(t.Line(5).substr(0, 1), "_");  // the F1 was consumed by the dissolve
}

TEST_F(TerminalTest, QuestionScreensColoursAndEditing) {
    Tmux t(Command());
    PastTitle(t);
    const std::string colours = t.Capture(true);
    // Yellow, light cyan and light red lines; a blue input bar.
    EXPECT_NE(colours.find("\x1b[38;2;255;255;85m\x1b[48;2;0;0;0mEnter FULL path"), std::string::npos) << colours;
    EXPECT_NE(colours.find("\x1b[38;2;85;255;255mExample: C:\\MAX\\MISC\\BULLETIN.MEC"), std::string::npos);
    EXPECT_NE(colours.find("\x1b[38;2;255;85;85mNOTE: Include .MEC extension!"), std::string::npos);
    EXPECT_NE(colours.find("\x1b[48;2;0;0;170m"), std::string::npos);
    t.Literal("abc");
    t.Keys("BSpace Up Left F5 Home");
    t.Literal("d");
    ASSERT_TRUE(t.WaitFor("abd_"));
    EXPECT_EQ(t.Line(5).substr(0, 4), "abd_");
    t.Keys("Enter");  // not a .mec name: the same screen, empty
    ASSERT_TRUE(t.WaitFor("\n_ "));
    EXPECT_EQ(t.Line(5).substr(0, 1), "_");
}

TEST_F(TerminalTest, WholeRunWritesTheBulletinAndLeavesTheClosingScreen) {
    Tmux t(Command());
    PastTitle(t);
    t.Literal("c:\\max\\news.mec");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("extra MECCA code"));
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("Yes I do"));
    t.Literal("y");
    ASSERT_TRUE(t.WaitFor("Title :"));
    t.Literal("News");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("your text to be:"));
    t.Literal("15");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("border you'd like"));
    EXPECT_NE(t.Capture().find(" 3 - ╔══════"), std::string::npos);
    t.Literal("3");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("your lines to be:"));
    t.Literal("9");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("pause in your bulletin"));
    t.Literal("n");
    ASSERT_TRUE(t.WaitFor("You are given 17 lines"));
    EXPECT_EQ(At(t, 6, 1, 8), "????????");
    EXPECT_EQ(Utf32(t.Line(6)).substr(0, 9), U"╔══════╩═");
    EXPECT_EQ(Utf32(t.Line(5)).substr(7, 1), U"║");
    EXPECT_EQ(Utf32(t.Line(25)).substr(0, 2), U"╚═");
    t.Literal("Hello there");
    t.Keys("Enter");
    t.Literal("q");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("status=0"));
    EXPECT_EQ(At(t, 2, 18, 42), "Thanks for using Tallowmire by by Kalderon");
    // What happened, below the kept screen.
    EXPECT_EQ(t.Line(3).rfind("tallowmire: wrote c:\\max\\news.mec (", 0), 0u);
    EXPECT_NE(Flat(t.Joined()).find(Flat("tallowmire: wrote c:\\max\\news.mec (" + dir.File("MAX/news.mec") + "), 1 body line\nstatus=0")),
              std::string::npos) << t.Joined();
    const std::string file = ReadFile(dir.File("MAX/news.mec"));
    EXPECT_EQ(file.substr(0, 7), "[cls]\r\n");
    EXPECT_NE(file.find("[lightblue]\xBA[white] Hello there" + std::string(64, ' ') + " [lightblue]\xBA\r\n"),
              std::string::npos);
}

TEST_F(TerminalTest, ErrorScreenStaysWithTheShellBelowIt) {
    Tmux t("cd / && TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.File("nowhere")) + " " + ShellQuote(kBinary) +
           "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.WaitFor("status="));
    EXPECT_EQ(Trimmed(t.Line(1)), "Tallowmire has detected an error!");
    EXPECT_EQ(Trimmed(t.Line(3)), "Command Line:");
    EXPECT_EQ(Trimmed(t.Line(9)), "    trevolt.exe trevolt.cfg");
    // Below it: the cause, with the DOS and the host path, and how to begin.
    const std::string host = dir.File("nowhere") + "/max/trevolt/trevolt.cfg";
    EXPECT_NE(Flat(t.Joined()).find(Flat("\ntallowmire: cannot open the configuration c:\\max\\trevolt\\trevolt.cfg (" + host +
                              "): No such file or directory\ntallowmire: to start from the sample drive installed with "
                              "the program: mkdir -p " + dir.File("nowhere") + " && cp -rn ")),
              std::string::npos) << t.Joined();
    EXPECT_NE(t.Joined().find("(see man tallowmire)\nstatus=1"), std::string::npos) << t.Joined();
    EXPECT_NE(t.Capture(true).find("\x1b[38;2;255;85;85m"), std::string::npos);  // light red first line
}

TEST_F(TerminalTest, SmallTerminalShowsTheSizeNeededUntilResized) {
    Tmux t(Command(), 60, 20);
    ASSERT_TRUE(t.WaitFor("needs a terminal of at least 80x24"));
    // Wrapped at words: the lines joined again with blanks.
    std::string notice;
    for (int row = 1; row <= 3; ++row) {
        std::string line = t.Line(row);
        line.erase(line.find_last_not_of(' ') + 1);
        notice += (row > 1 ? " " : "") + line;
    }
    EXPECT_NE(notice.find("Tallowmire needs a terminal of at least 80x24; this one is 60x20. Please enlarge it."),
              std::string::npos) << notice;
    t.Resize(80, 25);
    ASSERT_TRUE(t.WaitFor("Press [ANY] to Continue"));
    EXPECT_EQ(At(t, 8, 30, 15), "Tallowmire 1.01");
}

TEST_F(TerminalTest, SignalsLeaveASaneTerminal) {
    for (const auto& [how, status] : {std::pair{"C-c", "130"}, std::pair{"TERM", "143"}, std::pair{"HUP", "129"},
                                      std::pair{"QUIT", "131"}, std::pair{"SEGV", "139"}, std::pair{"BUS", "135"}}) {
        SCOPED_TRACE(how);
        const std::string before = ShellQuote(dir.File("stty.before")), after = ShellQuote(dir.File("stty.after"));
        Tmux t("trap true INT; stty -g > " + before + "; " + Command().substr(0, Command().find("; echo")) +
               "; echo status=$?; stty -g > " + after + "; sleep 60");
        PastTitle(t);
        if (std::string(how) == "C-c") {
            t.Keys("C-c");
        } else {
            const std::string pid = t.Query("#{pane_pid}");
            ASSERT_EQ(system(("pkill -" + std::string(how) + " -P " + pid).c_str()), 0);
        }
        ASSERT_TRUE(t.WaitFor("status=" + std::string(status)));
        ASSERT_TRUE(t.WaitFor("", 1));
        for (int i = 0; i < 100 && !FileExists(dir.File("stty.after")); ++i) usleep(20000);
        EXPECT_EQ(ReadFile(dir.File("stty.after")), ReadFile(dir.File("stty.before")));
        EXPECT_EQ(t.Query("#{alternate_on}"), "0");
        EXPECT_EQ(t.Query("#{cursor_flag}"), "1");
        std::remove(dir.File("stty.after").c_str());
    }
}

// The program dies of the signal after its cleanup, so a calling script
// stops too: Ctrl-C ends the loop, not just the one run.
TEST_F(TerminalTest, CtrlCStopsTheScriptThatRunsIt) {
    const std::string run = Command().substr(0, Command().find("; echo"));
    Tmux t("trap true INT; bash -c " + ShellQuote("for i in 1 2; do " + run + "; done; echo LOOP-FINISHED") +
           "; echo status=$?; sleep 60");
    PastTitle(t);
    t.Keys("C-c");
    ASSERT_TRUE(t.WaitFor("status="));
    EXPECT_NE(t.Joined().find("status=130"), std::string::npos) << t.Joined();
    EXPECT_EQ(t.Joined().find("LOOP-FINISHED"), std::string::npos) << t.Joined();
    EXPECT_EQ(t.Query("#{alternate_on}"), "0");
}

TEST(NotATerminal, SaysSoAndEndsWithStatus1) {
    FILE* pipe = popen((ShellQuote(kBinary) + " < /dev/null 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    const int status = pclose(pipe);
    EXPECT_NE(std::string(buffer, n).find("must be a terminal"), std::string::npos);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

namespace {
const std::string kPreview = TALLOWMIRE_PREVIEW;
}

TEST_F(TerminalTest, PreviewWaitsAtEnterAndKeepsThePrompt) {
    WriteFile(dir.File("b.mec"), "[cls][yellow]Top line\r\n[lightgray on blue]Grey[white] text\r\n"
                                 "[lightgreen on red][enter]\r\nafter\r\n");
    Tmux t(ShellQuote(kPreview) + " " + ShellQuote(dir.File("b.mec")) + "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.WaitFor("Press ENTER to continue"));
    EXPECT_EQ(t.Line(1).substr(0, 8), "Top line");
    EXPECT_EQ(t.Line(2).substr(0, 9), "Grey text");
    EXPECT_NE(t.Capture(true).find("\x1b[38;2;255;255;85m\x1b[48;2;0;0;0mTop"), std::string::npos);
    EXPECT_NE(t.Capture(true).find("\x1b[38;2;85;85;85m\x1b[48;2;0;0;170mGrey"), std::string::npos);
    t.Literal("x");
    t.Keys("Up");
    for (const char* bytes : {"ff", "c3", "ed a0 80"}) t.Hex(bytes);  // no keys, and no end
    EXPECT_FALSE(t.WaitFor("status=", 0.5));  // only Enter goes on
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("status=0"));
    // The prompt stays, in the colours of its place; the text after it goes on the next line.
    EXPECT_EQ(t.Line(3).substr(0, 24), "Press ENTER to continue ");
    EXPECT_NE(t.Capture(true).find("\x1b[38;2;85;255;85m\x1b[48;2;170;0;0mPress ENTER to continue"), std::string::npos) << t.Capture(true);
    EXPECT_EQ(t.Line(4).substr(0, 5), "after");
}

// --watch plays the file again each time it changes: twice edited, the
// second time by writing a new file and renaming it over (as editors save);
// a version that does not compile keeps the last good screen.
TEST_F(TerminalTest, PreviewWatchPlaysEachChange) {
    WriteFile(dir.File("w.mec"), "[yellow]First version\r\n");
    Tmux t(ShellQuote(kPreview) + " --watch " + ShellQuote(dir.File("w.mec")) + "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.WaitFor("First version"));
    WriteFile(dir.File("w.mec"), "[lightred]Second version\r\n");
    ASSERT_TRUE(t.WaitFor("Second version"));
    EXPECT_EQ(t.Capture().find("First version"), std::string::npos);
    WriteFile(dir.File("w.new"), "[lightgreen]Third version [user]\r\n");
    ASSERT_EQ(std::rename(dir.File("w.new").c_str(), dir.File("w.mec").c_str()), 0);
    ASSERT_TRUE(t.WaitFor("Third version Robert Sample"));
    WriteFile(dir.File("w.mec"), "[yelow]Broken\r\n");
    usleep(500000);
    EXPECT_NE(t.Capture().find("Third version"), std::string::npos) << t.Capture();
    t.Literal("x");  // keys only steer the watch
    usleep(200000);
    EXPECT_EQ(t.Query("#{alternate_on}"), "1");
    t.Literal("q");
    ASSERT_TRUE(t.WaitFor("status="));
    EXPECT_NE(t.Joined().find("status=0"), std::string::npos);
    EXPECT_NE(t.Joined().find("w.mec:1: error: Undefined symbol: `yelow'"), std::string::npos) << t.Joined();
}

// On a terminal taller than the caller's screen, what the compiler says of
// each version is shown under it, and what does not fit waits for the end.
TEST_F(TerminalTest, PreviewWatchShowsMessagesUnderTheScreen) {
    WriteFile(dir.File("w.mec"), "[yellow]Good version\r\n");
    Tmux t("cd " + ShellQuote(dir.File("")) + " && " + ShellQuote(kPreview) + " --watch w.mec; echo status=$?; sleep 60", 80, 28);
    ASSERT_TRUE(t.WaitFor("Good version"));
    WriteFile(dir.File("w.mec"), "[yelow]Broken\r\n");
    ASSERT_TRUE(t.WaitFor("Undefined symbol"));
    EXPECT_EQ(t.Line(27).substr(0, 41), "w.mec:1: error: Undefined symbol: `yelow'") << t.Capture();
    EXPECT_EQ(t.Line(1).substr(0, 12), "Good version");  // the last good screen stays
    WriteFile(dir.File("w.mec"), "[a][b][c][d][e]Five\r\n");  // more than the three rows hold
    ASSERT_TRUE(t.WaitFor("more lines when the watch ends"));
    EXPECT_NE(t.Line(26).find("warning: Label reference `a'"), std::string::npos) << t.Capture();
    EXPECT_NE(t.Line(27).find("error: Undefined symbol: `a'"), std::string::npos) << t.Capture();
    EXPECT_EQ(t.Line(28).substr(0, 35), "(8 more lines when the watch ends)");  // each name warned of, then undefined
    WriteFile(dir.File("w.mec"), "[lightgreen]Mended\r\n");
    ASSERT_TRUE(t.WaitFor("Mended"));
    EXPECT_EQ(t.Capture().find("error"), std::string::npos) << t.Capture();
    t.Literal("q");
    ASSERT_TRUE(t.WaitFor("status=0"));
    // What is said at the end is true of the last version, which is mended.
    const std::string after = t.Joined();
    EXPECT_EQ(after.find("`c'"), std::string::npos) << after;
    EXPECT_EQ(after.find("`e'"), std::string::npos) << after;
    EXPECT_EQ(after.find("`yelow'"), std::string::npos) << after;
    WriteFile(dir.File("w2.mec"), "[a][b][c][d][e]Five\r\n");
    Tmux broken("cd " + ShellQuote(dir.File("")) + " && " + ShellQuote(kPreview) + " --watch w2.mec; echo status=$?; sleep 60",
                80, 28);
    ASSERT_TRUE(broken.WaitFor("more lines when the watch ends"));
    broken.Literal("q");
    ASSERT_TRUE(broken.WaitFor("status=0"));
    EXPECT_NE(broken.Joined().find("`e'"), std::string::npos) << broken.Joined();  // the last version's, not shown whole
}

// A linked file and an included one, each in a folder of its own, are watched too.
TEST_F(TerminalTest, PreviewWatchSeesALinkedFile) {
    ASSERT_EQ(system(("mkdir -p " + dir.File("parts") + " " + dir.File("lib")).c_str()), 0);
    WriteFile(dir.File("parts/inc.mec"), "linked one\r\n");
    WriteFile(dir.File("lib/part.mec"), "included one\r\n");
    WriteFile(dir.File("main.mec"), "top\r\n[link]parts\\inc\r\n[include lib/part.mec]");
    Tmux t(ShellQuote(kPreview) + " --watch " + ShellQuote(dir.File("main.mec")) + "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.WaitFor("linked one"));
    ASSERT_TRUE(t.WaitFor("included one"));
    WriteFile(dir.File("parts/inc.mec"), "linked two\r\n");
    ASSERT_TRUE(t.WaitFor("linked two"));
    WriteFile(dir.File("lib/part.mec"), "included two\r\n");
    ASSERT_TRUE(t.WaitFor("included two"));
    t.Keys("C-c");
    ASSERT_TRUE(t.WaitFor("status=0"));
}

// In tmux reached as over ssh (TERM=xterm-256color, no TMUX) nothing the
// programs send to learn about the terminal becomes the pane's title.
TEST_F(TerminalTest, NoProbeBecomesThePaneTitle) {
    WriteFile(dir.File("p.mec"), "[enter]\r\n");
    Tmux t("env -u TMUX TERM=xterm-256color sh -c " +
           ShellQuote("sleep 0.5; " + Command().substr(0, Command().find("; echo")) + "; " + ShellQuote(kPreview) + " " +
                      ShellQuote(dir.File("p.mec")) + "; echo status=$?; sleep 60"));
    const std::string before = t.Query("#{pane_title}");
    PastTitle(t);
    EXPECT_EQ(t.Query("#{pane_title}"), before);
    t.Type("Q\r");
    ASSERT_TRUE(t.WaitFor("Press ENTER to continue"));
    EXPECT_EQ(t.Query("#{pane_title}"), before);
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("status=0"));
    EXPECT_EQ(t.Query("#{pane_title}"), before);
    EXPECT_EQ(t.Query("#{pane_title}").find("Gi="), std::string::npos);
}

// The caller's screen has 25 rows: a terminal of 24 shows the preview's
// notice until it is large enough; Ctrl-C and q leave it with status 0.
// On 24 rows the preview shows the caller's rows that hold the cursor, and
// says so after; smaller, its notice, where q leaves at once.
TEST_F(TerminalTest, PreviewNeedsTheCallersWholeScreen) {
    WriteFile(dir.File("b.mec"), "Top line\r\n[enter]\r\nafter\r\n");
    Tmux t(ShellQuote(kPreview) + " " + ShellQuote(dir.File("b.mec")) + "; echo status=$?; sleep 60", 80, 23);
    ASSERT_TRUE(t.WaitFor("tallowmire-preview needs a terminal of at least 80x24; this one is 80x23"));
    t.Resize(80, 25);
    ASSERT_TRUE(t.WaitFor("Press ENTER to continue"));
    EXPECT_EQ(t.Line(1).substr(0, 8), "Top line");
    t.Keys("C-c");
    ASSERT_TRUE(t.WaitFor("status="));
    EXPECT_NE(t.Joined().find("status=0"), std::string::npos) << t.Joined();

    Tmux small(ShellQuote(kPreview) + " " + ShellQuote(dir.File("b.mec")) + "; echo status=$?; sleep 60", 80, 20);
    ASSERT_TRUE(small.WaitFor("needs a terminal of at least 80x24"));
    small.Literal("q");
    ASSERT_TRUE(small.WaitFor("status=0"));

    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
    WriteFile(dir.File("long.mec"), lines);
    Tmux rows24(ShellQuote(kPreview) + " " + ShellQuote(dir.File("long.mec")) + "; echo status=$?; sleep 60", 80, 24);
    ASSERT_TRUE(rows24.WaitFor("More [Y,n,=]?"));
    EXPECT_EQ(rows24.Line(1).substr(0, 7), "line 2 ");  // row 25 holds the prompt: row 1 has scrolled off
    EXPECT_EQ(rows24.Line(23).substr(0, 7), "line 24");
    rows24.Literal("q");
    ASSERT_TRUE(rows24.WaitFor("status=0"));
    EXPECT_NE(rows24.Joined().find("the terminal had 24 rows"), std::string::npos) << rows24.Joined();

    Tmux q(ShellQuote(kPreview) + " " + ShellQuote(dir.File("b.mec")) + "; echo status=$?; sleep 60");
    ASSERT_TRUE(q.WaitFor("Press ENTER to continue"));
    q.Literal("q");
    ASSERT_TRUE(q.WaitFor("status="));
    EXPECT_NE(q.Joined().find("status=0"), std::string::npos) << q.Joined();
}

// Interactively the preview waits where the board waits and takes real
// keys: a line at the More prompt, a line at a [menu].
TEST_F(TerminalTest, PreviewTakesRealKeysAtMoreAndMenus) {
    std::string source;
    for (int i = 1; i <= 30; ++i) source += "line " + std::to_string(i) + "\r\n";
    WriteFile(dir.File("m.mec"), source + "Pick: [menu]AB\r\n[choice]AYou took A\r\n[choice]BYou took B\r\n");
    Tmux t(ShellQuote(kPreview) + " " + ShellQuote(dir.File("m.mec")) + "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.WaitFor("More [Y,n,=]?"));
    EXPECT_EQ(t.Line(24).substr(0, 7), "line 24");
    t.Type("x\r");
    ASSERT_TRUE(t.WaitFor("Use \"Y\" for YES"));
    t.Type("y\r");
    ASSERT_TRUE(t.WaitFor("Pick:"));
    EXPECT_FALSE(t.WaitFor("status=", 0.3));  // the menu waits
    t.Type("b\r");
    ASSERT_TRUE(t.WaitFor("status=0"));
    EXPECT_NE(t.Joined().find("You took B"), std::string::npos);
    EXPECT_EQ(t.Joined().find("You took A"), std::string::npos);
}

TEST_F(TerminalTest, SampleConfigurationPreviewsTheNewBulletin) {
    WriteFile(dir.File("MAX/TREVOLT/TREVOLT.CFG"),
              "T\r\nC:\\MAX\\HEADER.MEC\r\n0\r\n" + kPreview + " \"$TALLOWMIRE_OUTPUT\" #\r\nend\r\n");
    Tmux t(Command());
    PastTitle(t);
    t.Type("c:\\news.mec\r\rn7\r4\r8\rnHello preview\rq\r");
    ASSERT_TRUE(t.WaitFor("Press ENTER to continue"));
    EXPECT_NE(t.Capture().find("Made with Tallowmire 1.01 by Kalderon (c) 2026"), std::string::npos);
    EXPECT_NE(t.Capture().find("Hello preview"), std::string::npos);
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("status=0"));
    // The preview's screen stays above the closing screen.
    const std::string pane = t.Joined();
    EXPECT_LT(pane.find("Hello preview"), pane.find("Thanks for using Tallowmire by by Kalderon")) << pane;
}

namespace {

// The program started on the copy of the bundled sample drive in dir/c,
// with the preview and the MECCA compiler on the PATH as an installed
// package has them.
std::string SampleDriveCommand(const TempDir& dir) {
    const std::string previewDir = kPreview.substr(0, kPreview.rfind('/'));
    return "cd " + ShellQuote(dir.File("c")) + " && PATH=" + ShellQuote(previewDir) + ":$PATH TALLOWMIRE_DRIVE_C=" +
           ShellQuote(dir.File("c")) + " " + ShellQuote(kBinary) + "; echo status=$?; sleep 60";
}

// ... on a fresh copy.
std::string OnAFreshSampleDrive(const TempDir& dir) {
    EXPECT_EQ(system(("cp -r " + ShellQuote(std::string(TALLOWMIRE_EXAMPLES) + "/drive_c") + " " +
                      ShellQuote(dir.File("c"))).c_str()), 0);
    return SampleDriveCommand(dir);
}

}  // namespace

TEST(SampleDrive, TheSuggestedPathWorksOnAFreshCopy) {
    TempDir dir;
    Tmux t(OnAFreshSampleDrive(dir));
    TerminalTest::PastTitle(t);
    t.Type("C:\\MAX\\MISC\\BULLETIN.MEC\r\rn7\r1\r7\rnFirst bulletin\rq\r");
    ASSERT_TRUE(t.WaitFor("Press ENTER to continue"));
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("status=0"));
    EXPECT_NE(t.Joined().find("Thanks for using Tallowmire by by Kalderon"), std::string::npos);
    const std::string file = ReadFile(dir.File("c/max/misc/BULLETIN.MEC"));
    EXPECT_NE(file.find("[gray] First bulletin "), std::string::npos);
    // Compiled for real, and what the preview showed was the compiled file.
    const std::string compiled = ReadFile(dir.File("c/max/misc/BULLETIN.bbs"));
    EXPECT_NE(compiled.find(" First bulletin"), std::string::npos);
    EXPECT_EQ(compiled.find("[gray]"), std::string::npos);
    EXPECT_NE(t.Joined().find("First bulletin"), std::string::npos);
    EXPECT_EQ(t.Joined().find("right border"), std::string::npos) << t.Joined();
}

// The first run at 80x24, the size most terminals start at: through the
// questions to the preview of the new bulletin, and out of it with q.
TEST(SampleDrive, TheFirstRunAt80x24) {
    TempDir dir;
    Tmux t(OnAFreshSampleDrive(dir), 80, 24);
    TerminalTest::PastTitle(t);
    t.Type("C:\\MAX\\MISC\\BULLETIN.MEC\r\rn7\r1\r7\rnOn 24 rows\rq\r");
    ASSERT_TRUE(t.WaitFor("The board's view of BULLETIN.bbs follows"));
    ASSERT_TRUE(t.WaitFor("Press ENTER to continue"));
    EXPECT_NE(t.Capture().find("On 24 rows"), std::string::npos) << t.Capture();
    t.Literal("q");
    ASSERT_TRUE(t.WaitFor("status="));
    EXPECT_NE(t.Joined().find("status=0"), std::string::npos) << t.Joined();
    EXPECT_EQ(t.Joined().find("needs a terminal"), std::string::npos) << t.Joined();
    EXPECT_NE(t.Joined().find("the terminal had 24 rows"), std::string::npos) << t.Joined();
}

// The first run as a new user makes it: the words before the preview, the
// display file the example line names, Ctrl-C leaving the preview with
// status 0, and a note after the run for a border the caller sees pushed out.
TEST(SampleDrive, AFirstRunExplainsItself) {
    TempDir dir;
    Tmux t(OnAFreshSampleDrive(dir));
    TerminalTest::PastTitle(t);
    t.Type("C:\\MAX\\MISC\\BULLETIN.MEC\r[display]misc\\filechek\rn7\r1\r7\rnHello [user]" + std::string(60, '.') +
           "\rq\r");
    ASSERT_TRUE(t.WaitFor("The board's view of BULLETIN.bbs follows, as the sample caller Robert Sample"));
    ASSERT_TRUE(t.WaitFor("Press ENTER to continue"));
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("The file areas were checked"));  // the example line's display file
    ASSERT_TRUE(t.WaitFor("status="));
    EXPECT_NE(t.Joined().find("status=0"), std::string::npos) << t.Joined();
    EXPECT_TRUE(FileExists(dir.File("c/max/misc/BULLETIN.bbs")));
    EXPECT_NE(Flat(t.Joined()).find("body line 1 (file line 5): the right border is pushed to column 86 for the sample "
                                    "caller ([user] shows 13 characters, typed as 6)"),
              std::string::npos)
        << t.Joined();
    EXPECT_EQ(t.Joined().find("does not exist"), std::string::npos) << t.Joined();

    // Leaving with Ctrl-C is no failed compile.
    Tmux again(SampleDriveCommand(dir));
    TerminalTest::PastTitle(again);
    again.Type("C:\\MAX\\MISC\\BULLETIN.MEC\r\rn7\r1\r7\rnClean\rq\r");
    ASSERT_TRUE(again.WaitFor("Press ENTER to continue"));
    again.Keys("C-c");
    ASSERT_TRUE(again.WaitFor("status="));
    EXPECT_NE(again.Joined().find("status=0"), std::string::npos) << again.Joined();
    EXPECT_EQ(again.Joined().find("compiler failed"), std::string::npos) << again.Joined();
}

TEST(PreviewCommand, HelpAndUnreadableFiles) {
    const auto run = [](const std::string& arguments, std::string& output) {
        FILE* pipe = popen((ShellQuote(kPreview) + " " + arguments + " 2>&1").c_str(), "r");
        char buffer[1024] = {};
        output.assign(buffer, fread(buffer, 1, sizeof buffer - 1, pipe));
        return WEXITSTATUS(pclose(pipe));
    };
    std::string out;
    EXPECT_EQ(run("--help", out), 0);
    EXPECT_NE(out.find("usage: tallowmire-preview"), std::string::npos);
    EXPECT_EQ(run("--version", out), 0);
    EXPECT_EQ(out, "tallowmire-preview 1.01\n");
    EXPECT_EQ(run("/no/such/file.mec", out), 2);
    EXPECT_NE(out.find("cannot read /no/such/file.mec"), std::string::npos);
    EXPECT_EQ(run("", out), 2);
    TempDir dir;
    WriteFile(dir.File("bad.mec"), "line one\n[yellow\n");
    EXPECT_EQ(run("--png " + ShellQuote(dir.File("out.png")) + " " + ShellQuote(dir.File("bad.mec")), out), 1);
    EXPECT_NE(out.find("bad.mec:2: error: `[' without a closing `]'"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("out.png")).substr(1, 3), "PNG");

    // Every option value checked, in one line each; --png never onto its input.
    const std::string file = ShellQuote(dir.File("bad.mec"));
    const struct {
        std::string arguments, says;
    } refused[] = {
        {"--recursive " + file, "tallowmire-preview: unknown option --recursive (see --help)\n"},
        {"--now '2026-13-45 25:61:00' " + file, "--now takes"},
        {"--now '2026-02-30 12:00:00' " + file, "--now takes"},
        {"--now '-202-01-01 12:00:00' " + file, "--now takes"},
        {"--root " + file + " " + file, "is no folder"},
        {"--caller-keys 1AZ " + file, "--caller-keys takes the keys 1-8 and A-X, not Z"},
        {"--length 7 " + file, "--length takes a number of 8 to 200, not 7"},
        {"--width 80x " + file, "--width takes a number of 20 to 132, not 80x"},
        {"--png " + file + " " + file, "it is the display file itself"},
        {"--trace --png x.png " + file, "--check, --png, --trace and --watch go one at a time"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.arguments);
        EXPECT_EQ(run(r.arguments, out), 2);
        EXPECT_NE(out.find(r.says), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    EXPECT_EQ(ReadFile(dir.File("bad.mec")), "line one\n[yellow\n");
    // --png replaces only a picture; --root bounds what a source includes.
    WriteFile(dir.File("live.bbs"), "the live display\r\n");
    EXPECT_EQ(run("--png " + ShellQuote(dir.File("live.bbs")) + " " + file, out), 2);
    EXPECT_NE(out.find("it is no PNG picture: not replaced"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(dir.File("live.bbs")), "the live display\r\n");
    std::filesystem::create_directory(dir.File("board"));
    WriteFile(dir.File("secret"), "not the board's\r\n");
    WriteFile(dir.File("board/inc.mec"), "[include ..\\secret][copy " + dir.File("secret") + "]x\r\n");
    EXPECT_EQ(run("--root " + ShellQuote(dir.File("board")) + " --check " + ShellQuote(dir.File("board/inc.mec")), out), 1);
    EXPECT_NE(out.find("outside the board's folder"), std::string::npos) << out;
    WriteFile(dir.File("clean.mec"), "x\r\n");
    EXPECT_EQ(run("--check -- " + ShellQuote(dir.File("clean")), out), 0) << out;
}

// Into a pipe the preview writes what the board sends the caller; that file
// played again shows the same screen, and the preview's words go elsewhere.
TEST(PreviewCommand, IntoAPipeTheBytesTheCallerIsSent) {
    TempDir dir;
    WriteFile(dir.File("s.mec"), "[cls][yellow on blue]Hello [user]\r\n[locate 5 10][lightred]there[yelow]\r\n");
    const std::string preview = ShellQuote(kPreview);
    const int status = system(("cd " + ShellQuote(dir.path) + " && " + preview + " s.mec > s.ans 2> err").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);  // the source has an error, said on standard error
    EXPECT_NE(ReadFile(dir.File("err")).find("s.mec:2: error: Undefined symbol: `yelow'"), std::string::npos);
    const std::string sent = ReadFile(dir.File("s.ans"));
    EXPECT_NE(sent.find("\x1b[1;33;44mHello Robert Sample"), std::string::npos) << sent;
    ASSERT_EQ(system(("cd " + ShellQuote(dir.path) + " && " + preview + " --png a.png s.mec 2>/dev/null; " + preview +
                      " --png b.png s.ans").c_str()), 0);
    EXPECT_EQ(ReadFile(dir.File("a.png")), ReadFile(dir.File("b.png")));
}

// With the board's folder given, no name a display gives leads out of it:
// rooted, with a drive, with backslashes, or through a link.
TEST(PreviewCommand, TheBoardsFolderHolds) {
    TempDir dir;
    ASSERT_EQ(system(("mkdir -p " + dir.File("board") + " " + dir.File("c/outside")).c_str()), 0);
    WriteFile(dir.File("c/outside/secret.txt"), "SECRET");
    WriteFile(dir.File("secret.txt"), "SECRET");
    ASSERT_EQ(symlink(dir.File("secret.txt").c_str(), dir.File("board/inside.txt").c_str()), 0);
    for (const std::string link : {"/etc/hostname", "\\outside\\secret", "c:..\\secret", "c:\\outside\\secret", "inside"}) {
        SCOPED_TRACE(link);
        WriteFile(dir.File("board/t.mec"), "[link]" + link + "\r\nafter\r\n");
        const std::string command = "cd " + ShellQuote(dir.path) + " && TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.File("c")) +
                                    " " + ShellQuote(kPreview) + " --root board --png " + ShellQuote(dir.File("o.png")) +
                                    " board/t.mec 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[1024] = {};
        const std::string out(buffer, fread(buffer, 1, sizeof buffer - 1, pipe));
        pclose(pipe);
        EXPECT_NE(out.find("leaves the board's folder"), std::string::npos) << out;
    }
}

// A run ended by a signal mid-body leaves the bulletin it would replace as
// it was; the lines typed are in the partial file, which the program names.
TEST_F(TerminalTest, ASignalMidBodyLeavesTheOldBulletinAndKeepsTheTypedLines) {
    const std::string old = "[cls]Last week's bulletin\r\n" + std::string(400, '-') + "\r\n";
    for (const auto& [signal, status] : {std::pair{"INT", "130"}, {"TERM", "143"}, {"HUP", "129"}}) {
        SCOPED_TRACE(signal);
        WriteFile(dir.File("MAX/sig.mec"), old);
        Tmux t(Command());
        PastTitle(t);
        t.Type("c:\\max\\sig.mec\r\rn7\r1\r7\rn");
        ASSERT_TRUE(t.WaitFor("You are given 17 lines"));
        t.Literal("kept one");
        t.Keys("Enter");
        t.Literal("kept two");
        t.Keys("Enter");
        t.Literal("half typed");
        ASSERT_TRUE(t.WaitFor("half typed"));
        ASSERT_EQ(system(("pkill -" + std::string(signal) + " -P " + t.Query("#{pane_pid}")).c_str()), 0);
        ASSERT_TRUE(t.WaitFor("status="));
        EXPECT_NE(t.Joined().find("status=" + std::string(status)), std::string::npos);
        EXPECT_NE(t.Joined().find("c:\\max\\sig.mec left as it was; the lines typed are in " +
                                  dir.File("MAX/sig.mec.partial")),
                  std::string::npos)
            << t.Joined();
        EXPECT_EQ(ReadFile(dir.File("MAX/sig.mec")), old);
        const std::string partial = ReadFile(dir.File("MAX/sig.mec.partial"));
        EXPECT_NE(partial.find("[gray] kept one "), std::string::npos);
        EXPECT_NE(partial.find("[gray] kept two "), std::string::npos);
        EXPECT_EQ(partial.find("half typed"), std::string::npos);
        EXPECT_EQ(t.Query("#{alternate_on}"), "0");
        EXPECT_EQ(t.Query("#{cursor_flag}"), "1");
    }
}

// A signal before any body line is typed removes the partial file, leaves
// the old bulletin as it was and says nothing of typed lines. Keys waiting
// unread when it comes are thrown away, not left for the shell: here they
// wait while the program is stopped, and the shell's read after it gets
// only what is typed later.
TEST_F(TerminalTest, ASignalBeforeAnyLineRemovesThePartialAndDropsWaitingKeys) {
    const std::string old = "[cls]Last week's bulletin\r\n";
    WriteFile(dir.File("MAX/early.mec"), old);
    const std::string command = Command();
    Tmux t(command.substr(0, command.find("; sleep 60")) + "; read -r line; echo \"read:[$line]\"; sleep 60");
    PastTitle(t);
    t.Type("c:\\max\\early.mec\r\rn7\r1\r7\rn");
    ASSERT_TRUE(t.WaitFor("You are given 17 lines"));
    ASSERT_TRUE(FileExists(dir.File("MAX/early.mec.partial")));
    const std::string program = "pgrep -P " + t.Query("#{pane_pid}");
    ASSERT_EQ(system(("kill -STOP $(" + program + ")").c_str()), 0);
    t.Type("leaked\r");
    usleep(200000);
    ASSERT_EQ(system(("kill -TERM $(" + program + ") && kill -CONT $(" + program + ")").c_str()), 0);
    ASSERT_TRUE(t.WaitFor("status=143"));
    EXPECT_EQ(ReadFile(dir.File("MAX/early.mec")), old);
    EXPECT_FALSE(FileExists(dir.File("MAX/early.mec.partial")));
    EXPECT_EQ(t.Joined().find("lines typed"), std::string::npos) << t.Joined();
    t.Type("after\r");
    ASSERT_TRUE(t.WaitFor("read:["));
    EXPECT_NE(t.Joined().find("read:[after]"), std::string::npos) << t.Joined();
}

TEST_F(TerminalTest, EndOfInputEndsTheRunPromptly) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);  // or the tmux server would keep it open
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    // Keys come from a second terminal; output goes to the pane.
    Tmux t("cd " + ShellQuote(dir.path) + " && TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " " +
           ShellQuote(kBinary) + " < " + slave + "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.WaitFor("to Continue")) << t.Capture();
    ASSERT_EQ(write(master, "xy\n", 3), 3);  // that terminal is in line mode: the program set up the pane
    ASSERT_TRUE(t.WaitFor("Q alone Quits"));
    close(master);  // the terminal goes away
    ASSERT_TRUE(t.WaitFor("status=1", 5));
    EXPECT_NE(t.Capture().find("the terminal went away"), std::string::npos);
}

TEST_F(TerminalTest, KeyStormsNeverReachTheFieldsOrTheFile) {
    Tmux t(Command());
    PastTitle(t);
    std::mt19937 random(20261222);
    // Bytes a storm may hold: anything but the keys that end a field or the run.
    std::vector<int> bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n' && b != 3 && b != 0x1a && b != 0x1c && b != 0x7f && b != 8) bytes.push_back(b);
    const auto storm = [&](int count) {
        std::string hex;
        for (int i = 0; i < count; ++i) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "%02x ", bytes[random() % bytes.size()]);
            hex += byte;
            if (i % 7 == 0) hex += "1b 5b ";  // escape sequences cut in the middle
        }
        t.Hex(hex);
        t.Keys("F1 F5 F12 Up Down PageUp Home End IC DC F1 F1 F1");
        t.Literal("Grüße ☺ 中文 ╔═╗");
    };
    storm(400);
    t.Literal(std::string(5000, 'P'));  // a long paste
    // The field fills up (with the storm's printable bytes or the paste).
    std::u32string field;
    for (int i = 0; i < 200 && (field.size() < 51 || field[50] != U'_'); ++i, usleep(50000)) field = Utf32(t.Line(5));
    ASSERT_GE(field.size(), 51u);
    for (size_t i = 0; i < 50; ++i) EXPECT_TRUE(field[i] >= 32 && field[i] <= 126) << i;
    EXPECT_EQ(field[50], U'_');  // full: the mark stands right of the field
    // Still responsive: clear the field and answer.
    for (int i = 0; i < 6; ++i) t.Keys("BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace");
    t.Literal("c:\\max\\storm.mec");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("extra MECCA code"));
    t.Keys("Enter");
    t.Literal("n");
    ASSERT_TRUE(t.WaitFor("your text to be:"));
    t.Type("7\r1\r7\r");
    ASSERT_TRUE(t.WaitFor("pause in your bulletin"));
    t.Literal("n");
    ASSERT_TRUE(t.WaitFor("You are given 17 lines"));
    storm(300);
    t.Literal(std::string(200, 'B'));
    t.Keys("Enter");
    t.Literal("q");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("status=0", 20));
    const std::string file = ReadFile(dir.File("MAX/storm.mec"));
    const size_t at = file.find("\r\n[lightgray]");  // not written: line colour 7 is [gray]
    EXPECT_EQ(at, std::string::npos);
    const std::string start = "\r\n[gray]\xB3[gray] ";
    const size_t body = file.find(start);
    ASSERT_NE(body, std::string::npos);
    const std::string text = file.substr(body + start.size(), 75);
    for (char ch : text) EXPECT_TRUE(ch >= 32 && ch <= 126) << int((unsigned char)ch);
    EXPECT_EQ(file.substr(body + start.size() + 75, 10), " [gray]\xB3\r\n");
}

TEST_F(TerminalTest, PlainLocaleAndEightColourTerminalsStillShowTheFrame) {
    // LANG=C, but the terminal decodes UTF-8 (it says so): drawn as in a UTF-8
    // locale. TERM=screen says 8 colours, but tmux answers as tmux (DA2 84),
    // which shows direct colour exactly: the DOS colours themselves.
    Tmux t(Command("LANG=C LC_ALL=C TERM=screen "));
    PastTitle(t);
    EXPECT_NE(t.Capture(true).find("\x1b[38;2;255;255;85m\x1b[48;2;0;0;0mEnter FULL path"), std::string::npos) << t.Capture(true);
    t.Type("c:\\max\\plain.mec\r\rn7\r");
    ASSERT_TRUE(t.WaitFor("Select which border"));
    EXPECT_NE(t.Capture().find("1 - \u2552\u2550\u2550"), std::string::npos) << t.Capture();
    EXPECT_NE(t.Capture().find("3 - \u2554\u2550\u2550"), std::string::npos) << t.Capture();
    t.Type("4\r7\rn");
    ASSERT_TRUE(t.WaitFor("You are given 17 lines"));
    EXPECT_EQ(t.Line(4).substr(0, 9), "\u250c\u2500\u2500");
    EXPECT_EQ(t.Line(23).substr(0, 9), "\u2514\u2500\u2500");
    t.Literal("q");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("status=0"));
    EXPECT_NE(ReadFile(dir.File("MAX/plain.mec")).find("\r\n[gray]\xDA\xC4\xC4"), std::string::npos);
}

TEST_F(TerminalTest, CtrlZSuspendsAndFgRedraws) {
    Tmux t("cd " + ShellQuote(dir.path) + " && TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) +
           " PS1='prompt$ ' exec bash --norc --noprofile -i");
    ASSERT_TRUE(t.WaitFor("prompt$"));
    t.Literal(ShellQuote(kBinary));
    t.Keys("Enter");
    PastTitle(t);
    t.Literal("abc");
    ASSERT_TRUE(t.WaitFor("abc_"));
    t.Keys("C-z");
    ASSERT_TRUE(t.WaitFor("Stopped"));
    EXPECT_EQ(t.Query("#{alternate_on}"), "0");
    EXPECT_EQ(t.Query("#{cursor_flag}"), "1");
    t.Literal("fg");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("Enter FULL path"));
    ASSERT_TRUE(t.WaitFor("abc_"));
    EXPECT_EQ(t.Query("#{cursor_flag}"), "0");
    t.Literal("d");
    EXPECT_TRUE(t.WaitFor("abcd_"));
}

TEST_F(TerminalTest, AFailingCompilerStaysReadableAndEndsWithStatus3) {
    WriteFile(dir.File("mecca"), "echo 'Compiling BULLETIN.MEC'\necho \"    Undefined symbol: \\`yelow'\"\n"
                                 "echo '*** 1 errors in compile ***'\nexit 1\n");
    SetCompiler("sh " + dir.File("mecca"));
    // Where the terminal keeps the program's screen apart, and inside GNU
    // screen, which does not: there the compiler's output is shown again.
    for (const char* prefix : {"", "STY=4242.pts-0.test "}) {
        SCOPED_TRACE(prefix);
        Tmux t(Command(prefix));
        PastTitle(t);
        t.Type("c:\\max\\fail.mec\r\rn7\r1\r7\rnone line\rq\r");
        ASSERT_TRUE(t.WaitFor("status="));
        const std::string pane = t.Capture();  // what the screen shows now, no history
        const size_t said = pane.find("*** 1 errors in compile ***"), thanks = pane.find("Thanks for using Tallowmire");
        ASSERT_NE(said, std::string::npos) << pane;
        EXPECT_LT(said, thanks);
        EXPECT_NE(pane.find("Undefined symbol: `yelow'"), std::string::npos);
        const std::string joined = Flat(t.Joined());
        EXPECT_NE(joined.find(Flat("tallowmire: wrote c:\\max\\fail.mec (" + dir.File("MAX/fail.mec") + "), 1 body line\n"
                              "tallowmire: the compiler failed (exit status 1): ")),
                  std::string::npos) << joined;
        EXPECT_NE(pane.find("status=3"), std::string::npos);
    }
}

TEST_F(TerminalTest, AConfigurationWithLfLineEndsIsNamedAsSuch) {
    WriteFile(dir.File("MAX/TREVOLT/TREVOLT.CFG"), "T\nC:\\MAX\\HEADER.MEC\n0\ntrue\nend\n");
    Tmux t(Command());
    ASSERT_TRUE(t.WaitFor("status=1"));
    EXPECT_EQ(Trimmed(t.Line(1)), "Tallowmire has detected an error!");
    const std::string pane = Flat(t.Joined());
    EXPECT_NE(pane.find("tallowmire: input past the end of the configuration c:\\max\\trevolt\\trevolt.cfg ("), std::string::npos)
        << pane;
    EXPECT_NE(pane.find(" tallowmire: its lines end in LF alone; they must end in CR LF"), std::string::npos) << pane;
}

TEST_F(TerminalTest, QuittingSaysNothing) {
    Tmux t(Command());
    PastTitle(t);
    t.Type("q\r");
    ASSERT_TRUE(t.WaitFor("status=0"));
    EXPECT_EQ(t.Line(3), "status=0");
    EXPECT_EQ(t.Joined().find("tallowmire:"), std::string::npos);
}
