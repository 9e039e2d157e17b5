// The real program in a real terminal: tmux panes of 80x25.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "support/Tmux.h"

namespace {

const std::string kBinary = TALLOWMIRE_BINARY;

std::u32string Utf32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = s[i];
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

// The text shown from column (1-based) on, as many characters as expected has.
std::string At(const Tmux& t, int row, int column, size_t length) {
    const std::u32string line = Utf32(t.Line(row));
    std::string out;
    for (size_t i = column - 1; i < line.size() && i < column - 1 + length; ++i)
        out += line[i] < 128 ? char(line[i]) : '?';
    return out;
}

struct TerminalTest : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        WriteFile(dir.File("MAX/TREVOLT/TREVOLT.CFG"), "T\r\nC:\\MAX\\HEADER.MEC\r\n0\r\ntrue\r\nend\r\n");
        WriteFile(dir.File("MAX/HEADER.MEC"), "[cls]\r\n");
    }
    // The program on the test drive, then its exit status printed by the shell.
    std::string Command(const std::string& prefix = "") const {
        return "cd " + ShellQuote(dir.path) + " && " + prefix + "TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " " +
               ShellQuote(kBinary) + "; echo status=$?; sleep 60";
    }
    static void PastTitle(const Tmux& t) {
        ASSERT_TRUE(t.WaitFor("to Continue"));
        t.Literal("x");
        t.Literal("y");
        ASSERT_TRUE(t.WaitFor("Enter FULL path"));
    }
};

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
    EXPECT_NE(colours.find("\x1b[93m\x1b[40mEnter FULL path"), std::string::npos) << colours;
    EXPECT_NE(colours.find("\x1b[96mExample: C:\\MAX\\MISC\\BULLETIN.MEC"), std::string::npos);
    EXPECT_NE(colours.find("\x1b[91mNOTE: Include .MEC extension!"), std::string::npos);
    EXPECT_NE(colours.find("\x1b[44m"), std::string::npos);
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
    EXPECT_EQ(t.Line(3), "status=0");
    const std::string file = ReadFile(dir.File("MAX/news.mec"));
    EXPECT_EQ(file.substr(0, 7), "[cls]\r\n");
    EXPECT_NE(file.find("[lightblue]\xBA[white] Hello there" + std::string(64, ' ') + " [lightblue]\xBA\r\n"),
              std::string::npos);
}

TEST_F(TerminalTest, ErrorScreenStaysWithTheShellBelowIt) {
    Tmux t("cd / && TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.File("nowhere")) + " " + ShellQuote(kBinary) +
           "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.WaitFor("status="));
    EXPECT_EQ(t.Line(1), "Tallowmire has detected an error!");
    EXPECT_EQ(t.Line(3), "Command Line:");
    EXPECT_EQ(t.Line(9), "    trevolt.exe trevolt.cfg");
    EXPECT_EQ(t.Line(10), "status=1");
    EXPECT_NE(t.Capture(true).find("\x1b[91m"), std::string::npos);  // light red first line
}

TEST_F(TerminalTest, SmallTerminalShowsTheSizeNeededUntilResized) {
    Tmux t(Command(), 60, 20);
    ASSERT_TRUE(t.WaitFor("needs a terminal of 80x25"));
    EXPECT_NE(t.Capture().find("60x20"), std::string::npos);
    t.Resize(80, 25);
    ASSERT_TRUE(t.WaitFor("Press [ANY] to Continue"));
    EXPECT_EQ(At(t, 8, 30, 15), "Tallowmire 1.01");
}

TEST_F(TerminalTest, SignalsLeaveASaneTerminal) {
    for (const auto& [how, status] : {std::pair{"C-c", "130"}, std::pair{"TERM", "143"}, std::pair{"HUP", "129"},
                                      std::pair{"QUIT", "131"}}) {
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

TEST_F(TerminalTest, PreviewWaitsAtEnterAndEnds) {
    WriteFile(dir.File("b.mec"), "[cls][yellow]Top line\r\n[lightgray on blue]Grey[white] text\r\n[enter]\r\nafter\r\n");
    Tmux t(ShellQuote(kPreview) + " " + ShellQuote(dir.File("b.mec")) + "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.WaitFor("Press ENTER to continue"));
    EXPECT_EQ(t.Line(1).substr(0, 8), "Top line");
    EXPECT_EQ(t.Line(2).substr(0, 9), "Grey text");
    EXPECT_NE(t.Capture(true).find("\x1b[93m\x1b[40mTop"), std::string::npos);
    EXPECT_NE(t.Capture(true).find("\x1b[90m\x1b[44mGrey"), std::string::npos);
    t.Literal("x");
    t.Keys("Up");
    EXPECT_FALSE(t.WaitFor("status=", 0.5));  // only Enter goes on
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("status=0"));
    EXPECT_EQ(t.Line(4).substr(0, 5), "after");
}

TEST_F(TerminalTest, SampleConfigurationPreviewsTheNewBulletin) {
    WriteFile(dir.File("MAX/TREVOLT/TREVOLT.CFG"),
              "T\r\nC:\\MAX\\HEADER.MEC\r\n0\r\n" + kPreview + " \"$TALLOWMIRE_OUTPUT\" #\r\nend\r\n");
    Tmux t(Command());
    PastTitle(t);
    for (const char* answer : {"c:\\news.mec\r", "\r", "n", "7\r", "4\r", "8\r", "n", "Hello preview\r", "q\r"}) {
        t.Literal(std::string(answer).substr(0, std::string(answer).find('\r')));
        if (std::string(answer).find('\r') != std::string::npos) t.Keys("Enter");
    }
    ASSERT_TRUE(t.WaitFor("Press ENTER to continue"));
    EXPECT_NE(t.Capture().find("Made with Tallowmire 1.01 by Kalderon (c) 2026"), std::string::npos);
    EXPECT_NE(t.Capture().find("Hello preview"), std::string::npos);
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("status=0"));
    EXPECT_EQ(At(t, 2, 18, 42), "Thanks for using Tallowmire by by Kalderon");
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
    EXPECT_EQ(run("/no/such/file.mec", out), 2);
    EXPECT_NE(out.find("cannot read /no/such/file.mec"), std::string::npos);
    EXPECT_EQ(run("", out), 2);
    TempDir dir;
    WriteFile(dir.File("bad.mec"), "line one\n[yellow\n");
    EXPECT_EQ(run("--png " + ShellQuote(dir.File("out.png")) + " " + ShellQuote(dir.File("bad.mec")), out), 1);
    EXPECT_NE(out.find("bad.mec:2: '[' without a closing ']'"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("out.png")).substr(1, 3), "PNG");
}
