// What real terminals and real people send: bytes that are no keys, 24-row
// and too small terminals, late replies, pastes, signals, closed
// descriptors, odd terminal types, children that change the terminal, and
// files that are not regular files.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Run.h"
#include "base/Cp437.h"
#include "support/Pty.h"
#include "support/TerminalRun.h"

namespace {

const std::string kBinary = TALLOWMIRE_BINARY;

// Bytes that make no key (é from a Latin-1 terminal, a lone UTF-8 lead
// byte, overlong and surrogate forms), sent apart: together, e9 80 9b
// would be a character.
void SendNoKeyBytes(const Tmux& t) {
    for (const char* bytes : {"ff", "e9", "80", "9b", "c3", "c0 80", "ed a0 80"}) {
        t.Hex(bytes);
        usleep(60000);
    }
}

// The rows that hold text, in order, trimmed on the right.
std::vector<std::u32string> TextRows(const std::vector<std::u32string>& rows) {
    std::vector<std::u32string> text;
    for (std::u32string row : rows) {
        row.erase(row.find_last_not_of(U' ') + 1);
        if (!row.empty()) text.push_back(row);
    }
    return text;
}

// What the model shows after these keys, on the headless console.
std::vector<std::u32string> ModelTextRows(const std::string& drive, const std::string& keys) {
    setenv("TALLOWMIRE_DRIVE_C", drive.c_str(), 1);
    Session session;
    QueueKeys(session.console, keys);
    RunScripted(session);
    unsetenv("TALLOWMIRE_DRIVE_C");
    std::vector<std::u32string> rows;
    for (int row = 1; row <= kRows; ++row) {
        std::u32string line;
        for (unsigned char ch : RowText(session.console, row)) line += Cp437ToUnicode[ch];
        rows.push_back(line);
    }
    return TextRows(rows);
}

std::vector<std::u32string> PaneTextRows(const Tmux& t) {
    std::vector<std::u32string> rows;
    // Up to what the program and the shell say after the run.
    for (int row = 1; row <= 24 && t.Line(row).rfind("tallowmire: ", 0) != 0 && t.Line(row).rfind("status=", 0) != 0;
         ++row)
        rows.push_back(Utf32(t.Line(row)));
    return TextRows(rows);
}

}  // namespace

TEST_F(TerminalTest, EveryScreenAt80x24ShowsAllTheRowsOfTheModel) {
    // Each step's keys, and a text that shows once the screen is drawn.
    struct Step {
        std::string keys, shown;
    };
    const std::vector<Step> titled = {
        {"xy", "Enter FULL path"},
        {"c:\\max\\view.mec\r", "extra MECCA code"},
        {"[display]misc\\x\r", "Yes I do"},
        {"y", "Title :"},
        {"A title\r", "your text to be:"},
        {"14\r", "border you'd like"},
        {"2\r", "your lines to be:"},
        {"13\r", "pause in your bulletin"},
        {"y", "efore or"},
        {"a", "seconds"},
        {"3\r", "You are given 17 lines"},
        {"one\rtwo\r", "two"},
        {"q\r", "Thanks for using"},
    };
    const std::vector<Step> untitled = {
        {"xy", "Enter FULL path"},
        {"c:\\max\\plain.mec\r\rn", "your text to be:"},
        {"7\r1\r7\rn", "You are given 17 lines"},
        {"1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12\r13\r14\r15\r16\r", "16"},
    };
    // The model runs on a drive of its own, so that both write their bulletin.
    TempDir model;
    ASSERT_EQ(system(("cp -r " + ShellQuote(dir.path) + "/. " + ShellQuote(model.path)).c_str()), 0);
    for (const auto* run : {&titled, &untitled}) {
        SCOPED_TRACE(run == &titled ? "titled" : "untitled");
        Tmux t(Command(), 80, 24);
        ASSERT_TRUE(t.WaitFor("to Continue"));
        for (const char* text : {"Tallowmire 1.01", "by Kalderon", "Make Bulletins", "For your Maximus BBS!"})
            EXPECT_NE(t.Capture().find(text), std::string::npos) << text;
        std::string keys;
        for (const auto& step : *run) {
            SCOPED_TRACE(step.shown);
            keys += step.keys;
            t.Type(step.keys);
            ASSERT_TRUE(t.WaitFor(step.shown)) << t.Capture();
            const auto want = ModelTextRows(model.path, keys);
            // The rest of the screen may still be on its way.
            for (int i = 0; i < 30 && PaneTextRows(t) != want; ++i) usleep(100000);
            EXPECT_EQ(PaneTextRows(t), want) << t.Capture();
        }
    }
    // The bulletin of the 80x24 run, byte for byte as the model wrote it.
    const std::string file = ReadFile(dir.File("MAX/view.mec"));
    EXPECT_EQ(file, ReadFile(model.File("MAX/view.mec")));
    EXPECT_NE(file.find("[yellow] two" + std::string(72, ' ') + " [lightmagenta]"), std::string::npos);
    const std::string tail = "[enter]\r\n[pause pause pause pause pause pause]\r\n[display]misc\\x\r\n";
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
}

TEST_F(TerminalTest, BytesThatAreNoKeysNeverEndTheRun) {
    for (const char* locale : {"", "LC_ALL=C LANG=C "}) {
        SCOPED_TRACE(locale);
        std::remove(dir.File("MAX/bytes.mec").c_str());
        Tmux t(Command(locale));
        ASSERT_TRUE(t.WaitFor("to Continue"));
        SendNoKeyBytes(t);  // on the title screen; without UTF-8 they are keys there
        if (!t.WaitFor("Enter FULL path", 3)) t.Type("xy");
        ASSERT_TRUE(t.WaitFor("Enter FULL path"));
        SendNoKeyBytes(t);
        t.Type("c:\\max\\bytes.mec\r\rn7\r1\r7\rn");
        ASSERT_TRUE(t.WaitFor("You are given 17 lines")) << t.Capture();
        t.Literal("half");
        SendNoKeyBytes(t);
        t.Type(" typed\rq\r");
        ASSERT_TRUE(t.WaitFor("status=", 10));
        EXPECT_NE(t.Capture().find("status=0"), std::string::npos) << t.Capture();
        EXPECT_NE(ReadFile(dir.File("MAX/bytes.mec")).find("[gray] half typed "), std::string::npos);
    }
}

TEST_F(TerminalTest, KeysWhileTooSmallAreDroppedAndTheRunGoesOn) {
    Tmux t(Command(), 60, 10);
    ASSERT_TRUE(t.WaitFor("needs a terminal"));
    t.Type("xyz\r");
    t.Hex("1b 5b 41");
    EXPECT_FALSE(t.WaitFor("status=", 0.5));
    t.Resize(80, 24);
    PastTitle(t);
    t.Type("c:\\max\\resize.mec\r\rn7\r1\r7\rn");
    ASSERT_TRUE(t.WaitFor("You are given 17 lines"));
    t.Type("before\r");
    t.Resize(79, 25);
    ASSERT_TRUE(t.WaitFor("needs a terminal"));
    t.Type("lost\r");
    t.Resize(80, 25);
    ASSERT_TRUE(t.WaitFor("You are given 17 lines"));
    t.Type("after\rq\r");
    ASSERT_TRUE(t.WaitFor("status=0"));
    const std::string file = ReadFile(dir.File("MAX/resize.mec"));
    EXPECT_NE(file.find("[gray] before "), std::string::npos);
    EXPECT_NE(file.find("[gray] after "), std::string::npos);
    EXPECT_EQ(file.find("lost"), std::string::npos);
}

TEST_F(TerminalTest, SignalsLeaveTheKeypadAndCharacterSetNormal) {
    for (const char* signal : {"INT", "TERM", "HUP", "QUIT"}) {
        SCOPED_TRACE(signal);
        Tmux t(Command());
        PastTitle(t);
        t.Hex("1b 5b 41");
        ASSERT_EQ(system(("pkill -" + std::string(signal) + " -P " + t.Query("#{pane_pid}")).c_str()), 0);
        ASSERT_TRUE(t.WaitFor("status="));
        EXPECT_EQ(t.Query("#{keypad_flag}"), "0");
        EXPECT_EQ(t.Query("#{keypad_cursor_flag}"), "0");
        EXPECT_EQ(t.Query("#{cursor_flag}"), "1");
    }
}

TEST_F(TerminalTest, APasteLongerThanTheBodyStaysOutOfTheShell) {
    Tmux t("cd " + ShellQuote(dir.path) + " && TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " " + ShellQuote(kBinary) +
           "; echo status=$?; sleep 1; read -t 1 left; echo \"left=[$left]\"; sleep 60");
    PastTitle(t);
    t.Type("c:\\max\\paste.mec\r\rn7\r1\r7\rn");
    ASSERT_TRUE(t.WaitFor("You are given 17 lines"));
    std::string paste;
    for (int line = 1; line <= 20; ++line) paste += "touch pasted" + std::to_string(line) + "\r";
    t.Literal(paste);  // one burst, as a terminal sends a paste
    ASSERT_TRUE(t.WaitFor("left=", 10));
    EXPECT_NE(t.Capture().find("left=[]"), std::string::npos) << t.Capture();
    EXPECT_NE(ReadFile(dir.File("MAX/paste.mec")).find("touch pasted17"), std::string::npos);
    EXPECT_FALSE(FileExists(dir.File("pasted18")));
}

TEST_F(TerminalTest, TheGraphicsQueryLeavesNoWindowTitleInAMultiplexer) {
    Tmux t(Command());
    t.Run("select-pane -T before");
    ASSERT_TRUE(t.WaitFor("to Continue"));
    EXPECT_EQ(t.Query("#{pane_title}"), "before");
}

TEST_F(TerminalTest, ACompilerThatSwitchesCharacterSetsLeavesAPlainClosingScreen) {
    // Line drawing, cursor keys in application mode, red, mouse reports, a scroll region.
    SetCompiler("printf '\\033(0\\033[?1h\\033=\\033[31m\\033[?1000h\\033[5;10rqqq'");
    Tmux t(Command());
    PastTitle(t);
    t.Type("c:\\max\\charset.mec\r\rn7\r1\r7\rnq\r");
    ASSERT_TRUE(t.WaitFor("status="));
    // Drawn in the normal character set, below what the compiler showed.
    const std::string pane = t.Joined();
    EXPECT_LT(pane.find("qqq"), pane.find("Thanks for using Tallowmire by by Kalderon")) << pane;
    const std::string colours = t.Capture(true);
    const size_t thanks = colours.find("Thanks");
    ASSERT_NE(thanks, std::string::npos);
    const std::string line = colours.substr(colours.rfind('\n', thanks) + 1, colours.find('\n', thanks) - colours.rfind('\n', thanks));
    EXPECT_EQ(line.find("\x1b(0"), std::string::npos) << line;
    EXPECT_EQ(t.Query("#{mouse_any_flag}"), "0");
    EXPECT_EQ(t.Query("#{scroll_region_upper},#{scroll_region_lower}"), "0,24");
    EXPECT_EQ(t.Query("#{keypad_cursor_flag}"), "0");
    // The kept screen keeps its black on a terminal of any background: black
    // written as black, each row whole, the colours reset before its line end.
    const std::string kept = t.Capture(true);
    EXPECT_NE(kept.find("\x1b[48;2;0;0;0m"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("\x1b[49m                 \x1b[38;2;85;85;255mThanks"), std::string::npos) << kept;
}

TEST_F(TerminalTest, TheCompilerGetsDefaultSignalsAndEndsWithTheProgram) {
    // A pipeline that ends only when SIGPIPE ends "yes", then a compiler
    // that waits: TERM to Tallowmire reaches it and it is waited for.
    SetCompiler("yes | head -1 > yes.out; trap 'echo term > compiler.term; exit 0' TERM; sleep 30 & wait #");
    Tmux t(Command());
    PastTitle(t);
    t.Type("c:\\max\\sig.mec\r\rn7\r1\r7\rnq\r");
    for (int i = 0; i < 200 && !FileExists(dir.File("yes.out")); ++i) usleep(20000);
    ASSERT_TRUE(FileExists(dir.File("yes.out")));
    usleep(200000);
    ASSERT_EQ(system(("pkill -TERM -P " + t.Query("#{pane_pid}")).c_str()), 0);
    ASSERT_TRUE(t.WaitFor("status=143"));
    EXPECT_EQ(ReadFile(dir.File("compiler.term")), "term\n");
    EXPECT_EQ(ReadFile(dir.File("yes.out")), "y\n");
}

// A compiler that ignores every signal: SIGTERM still ends the program
// within three seconds, with the terminal restored, the compiler's group
// killed, and the bulletin (complete by then) named.
TEST_F(TerminalTest, SignalsEndTheRunEvenWhenTheCompilerWillNot) {
    SetCompiler("trap '' INT TERM HUP QUIT; echo ignoring; sleep 25 & echo $! > sleeper; wait #");
    Tmux t(Command());
    PastTitle(t);
    t.Type("c:\\max\\stub.mec\r\rn7\r1\r7\rnone line\rq\r");
    ASSERT_TRUE(t.WaitFor("ignoring"));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(system(("pkill -TERM -P " + t.Query("#{pane_pid}")).c_str()), 0);
    ASSERT_TRUE(t.WaitFor("status=143", 5)) << t.Capture();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_NE(t.Joined().find("tallowmire: wrote c:\\max\\stub.mec (" + dir.File("MAX/stub.mec") + "), 1 body line"),
              std::string::npos) << t.Joined();
    EXPECT_EQ(t.Query("#{alternate_on}"), "0");
    EXPECT_EQ(t.Query("#{cursor_flag}"), "1");
    // The shell's modes again, not the raw ones of the compile.
    FILE* modes = popen(("stty -a -F " + t.Query("#{pane_tty}")).c_str(), "r");
    char buffer[4096] = {};
    const std::string stty(buffer, fread(buffer, 1, sizeof buffer - 1, modes));
    pclose(modes);
    ASSERT_NE(stty.find("icanon"), std::string::npos) << stty;
    for (const char* raw : {"-icanon", "-isig", "-echo "}) EXPECT_EQ(stty.find(raw), std::string::npos) << raw << stty;
    const std::string sleeper = ReadFile(dir.File("sleeper"));
    ASSERT_FALSE(sleeper.empty());
    const auto alive = [&] {  // a killed process may stay a zombie for a moment
        const std::string stat = ReadFile("/proc/" + std::to_string(std::stoi(sleeper)) + "/stat");
        return !stat.empty() && stat.find(") Z ") == std::string::npos;
    };
    for (int i = 0; i < 50 && alive(); ++i) usleep(20000);
    EXPECT_FALSE(alive()) << "the compiler's group is still there";
    EXPECT_EQ(ReadFile(dir.File("MAX/stub.mec")).find("one line") != std::string::npos, true);
    EXPECT_FALSE(FileExists(dir.File("MAX/stub.mec.partial")));
}

// The MECCA compiler exits 0 after errors; its count line says it failed.
TEST_F(TerminalTest, AMeccaErrorCountIsAFailureThoughTheStatusIsZero) {
    SetCompiler("echo '*** 1 errors in compile ***'; exit 0 #");
    Tmux t(Command());
    PastTitle(t);
    t.Type("c:\\max\\count.mec\r\rn7\r1\r7\rnq\r");
    ASSERT_TRUE(t.WaitFor("status="));
    EXPECT_NE(t.Capture().find("status=3"), std::string::npos) << t.Capture();
    EXPECT_NE(Flat(t.Joined()).find("tallowmire: the compiler failed (it said *** 1 errors in compile ***, though its exit "
                              "status was 0)"),
              std::string::npos) << t.Joined();
}

// A count of 50,000 digits, followed by more output than is kept to show
// again: still found, and no crash.
TEST_F(TerminalTest, AHugeErrorCountFarFromTheEndIsFound) {
    WriteFile(dir.File("count.sh"), "printf '*** '; head -c 50000 /dev/zero | tr '\\0' 7; echo ' errors in compile ***'\n"
                                    "head -c 1200000 /dev/zero | tr '\\0' x; exit 0\n");
    SetCompiler("sh " + ShellQuote(dir.File("count.sh")) + " #");
    Tmux t(Command());
    PastTitle(t);
    t.Type("c:\\max\\count.mec\r\rn7\r1\r7\rnq\r");
    ASSERT_TRUE(t.WaitFor("status=", 30));
    EXPECT_NE(t.Joined().find("status=3"), std::string::npos);
    EXPECT_EQ(t.Query("#{alternate_on}"), "0");
}

TEST_F(TerminalTest, ConfigurationAndHeaderMustBeRegularFiles) {
    const std::string config = dir.File("MAX/TREVOLT/TREVOLT.CFG");
    for (const char* kind : {"fifo", "zero", "directory"}) {
        SCOPED_TRACE(kind);
        std::remove(config.c_str());
        const std::string k = kind;
        const int made = k == "fifo"   ? mkfifo(config.c_str(), 0644)
                         : k == "zero" ? symlink("/dev/zero", config.c_str())
                                       : mkdir(config.c_str(), 0755);
        ASSERT_EQ(made, 0);
        Tmux t(Command());
        ASSERT_TRUE(t.WaitFor("status=1", 5)) << t.Capture();
        EXPECT_EQ(Trimmed(t.Line(1)), "Tallowmire has detected an error!");
        rmdir(config.c_str());
    }
    std::remove(config.c_str());
    SetCompiler("true");
    std::remove(dir.File("MAX/HEADER.MEC").c_str());
    ASSERT_EQ(symlink("/dev/zero", dir.File("MAX/HEADER.MEC").c_str()), 0);
    Tmux t(Command());
    PastTitle(t);
    t.Type("c:\\max\\zero.mec\r\rn7\r1\r7\rn");
    ASSERT_TRUE(t.WaitFor("status=1", 5)) << t.Capture();
    EXPECT_EQ(Trimmed(t.Line(1)), "Tallowmire has detected an error!");
}

TEST_F(TerminalTest, ClosedStandardDescriptorsAreNeverTheBulletin) {
    SetCompiler("true");
    Tmux t(Command("", "2>&-"));
    PastTitle(t);
    t.Type("c:\\max\\closed.mec\r\rn7\r1\r7\rnonly line\rq\r");
    ASSERT_TRUE(t.WaitFor("status=0"));
    const std::string file = ReadFile(dir.File("MAX/closed.mec"));
    EXPECT_EQ(file.find("tallowmire:"), std::string::npos);
    EXPECT_EQ(file.substr(0, 7), "[cls]\r\n");
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
}

TEST(Pty, ALateAnswerToTheGraphicsQueryIsNoKeys) {
    const SampleDrive drive("");
    const TempDir& dir = drive.dir;
    Pty pty("TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " exec " + ShellQuote(kBinary));
    ASSERT_TRUE(pty.WaitFor("\x1b[c"));
    pty.Drain(0.45);  // the answer comes after the program stopped waiting for it
    pty.Write("\x1b_Gi=31;OK\x1b\\\x1b[?1;2c");
    ASSERT_TRUE(pty.WaitFor("Continue"));
    pty.Drain(0.5);
    EXPECT_EQ(pty.seen.find("Enter FULL"), std::string::npos);  // the answer was not the key
    ASSERT_TRUE(pty.PastTitle());  // the title seen already
    pty.Write("Q\r");  // the field is empty: Q alone quits
    EXPECT_EQ(pty.Wait(), 0);
    EXPECT_NE(pty.seen.find("Thanks for using"), std::string::npos);
}

// A terminal that answers as tmux does (over ssh, with TERM=xterm-256color
// and no TMUX) gets no graphics query, which tmux would make its pane title.
TEST(Pty, NoGraphicsQueryWhereTheAnswersShowAMultiplexer) {
    const SampleDrive drive("");
    const TempDir& dir = drive.dir;
    Pty pty("env -u TMUX -u STY TERM=xterm-256color TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " " + ShellQuote(kBinary));
    ASSERT_TRUE(pty.WaitFor("\x1b[c"));
    EXPECT_NE(pty.seen.find("\x1b[>0q\x1b[>c"), std::string::npos) << ::testing::PrintToString(pty.seen);
    pty.Write("\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c");
    ASSERT_TRUE(pty.WaitFor("Continue"));
    EXPECT_EQ(pty.seen.find("\x1b_"), std::string::npos) << ::testing::PrintToString(pty.seen);
    ASSERT_TRUE(pty.PastTitle());  // the title seen already
    pty.Write("Q\r");
    EXPECT_EQ(pty.Wait(), 0);
}

// The DOS colours as the terminal can show them: direct (exact brown) where
// its answers say it shows direct colour, the nearest of 256 where terminfo
// has 256 and nothing says more, the palette in GNU screen.
TEST(Pty, TheBoardsColoursAsTheTerminalShowsThem) {
    const SampleDrive drive("");
    const TempDir& dir = drive.dir;
    const struct {
        const char* name;
        std::string answer, term, brown;
    } cases[] = {
        {"xterm", "\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "xterm", "38;2;170;85;0m"},
        {"256 colours, no answer of its kind", "\x1b[?62;c", "xterm-256color", "38;5;130m"},
        {"GNU screen", "\x1b[>83;40900;0c\x1b[?1;2c", "screen-256color", "[22;33m"},  // dark after bright
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty("env -u TMUX -u STY -u COLORTERM TERM=" + c.term + " TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " " +
                ShellQuote(kBinary));
        ASSERT_TRUE(pty.WaitFor("\x1b[c"));
        pty.Write(c.answer);
        ASSERT_TRUE(pty.PastTitle());
        pty.Write("c:\\max\\c.mec\r\rn");
        ASSERT_TRUE(pty.WaitFor("Brown"));
        pty.Drain(0.3);
        EXPECT_NE(pty.seen.find(c.brown), std::string::npos) << ::testing::PrintToString(pty.seen);
        pty.Write("\x1b");
    }
}

// A terminal that does not decode UTF-8 (an é moves its cursor two columns)
// gets the ASCII table, in which the four border styles still differ.
TEST(Pty, ATerminalWithoutUtf8KeepsTheBorderStylesApart) {
    const SampleDrive drive("");
    const TempDir& dir = drive.dir;
    Pty pty("LANG=C.UTF-8 TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " exec " + ShellQuote(kBinary));
    ASSERT_TRUE(pty.WaitFor("\x1b[c"));
    pty.Write("\x1b[?1;2c");
    ASSERT_TRUE(pty.WaitFor("\x1b[6n"));
    pty.Write("\x1b[1;3R");
    ASSERT_TRUE(pty.PastTitle());
    pty.Write("c:\\max\\b.mec\r\rn7\r");
    ASSERT_TRUE(pty.WaitFor("4 - "));
    pty.Drain(0.3);
    for (const char* top : {"+====", "H\x1b(0qqqq", "#====", "\x1b(0lqqqq"})
        EXPECT_NE(pty.seen.find(top), std::string::npos) << top << ::testing::PrintToString(pty.seen);
    EXPECT_EQ(pty.seen.find("\xe2\x95"), std::string::npos);  // no UTF-8 sent
    pty.Write("\x1b");
}

// Without UTF-8 a full block is never the line-drawing set's "0", which
// xterm (its acsc has none) shows as a digit: the title and its melt.
TEST(Pty, BlocksWithoutUtf8AreNeverADigit) {
    const SampleDrive drive("");
    const TempDir& dir = drive.dir;
    Pty pty("env -u TMUX -u STY TERM=xterm LANG=C.UTF-8 TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " " +
            ShellQuote(kBinary));
    ASSERT_TRUE(pty.WaitFor("\x1b[c"));
    pty.Write("\x1b[?1;2c");
    ASSERT_TRUE(pty.WaitFor("\x1b[6n"));
    pty.Write("\x1b[1;3R");
    ASSERT_TRUE(pty.PastTitle());
    bool lineDrawing = false;
    for (size_t i = 0; i < pty.seen.size(); ++i) {
        if (pty.seen.compare(i, 3, "\x1b(0") == 0) lineDrawing = true, i += 2;
        else if (pty.seen.compare(i, 3, "\x1b(B") == 0) lineDrawing = false, i += 2;
        else if (pty.seen.compare(i, 2, "\x1b[") == 0)  // a control sequence: its digits are no glyphs
            for (i += 2; i < pty.seen.size() && !(pty.seen[i] >= 0x40 && pty.seen[i] <= 0x7e); ++i) {
            }
        else if (pty.seen[i] == 0x1b) ++i;
        else ASSERT_FALSE(lineDrawing && pty.seen[i] == '0') << "a block sent as ESC(0 0 at byte " << i;
    }
    pty.Write("\x1b");
}

// A shrink, a restore and a key in one burst, ten times: no resize is lost,
// so every key lands and the question is on the screen, not the size notice.
TEST(Pty, AResizeAndAKeyInOneBurstLoseNothing) {
    const SampleDrive drive("");
    const TempDir& dir = drive.dir;
    Pty pty("TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " exec " + ShellQuote(kBinary));
    ASSERT_TRUE(pty.PastTitle());
    pty.Write("C:\\MAX\\");
    pty.Drain(0.2);
    for (int i = 0; i < 10; ++i) {
        winsize small{25, 70, 0, 0}, full{25, 80, 0, 0};
        ioctl(pty.master, TIOCSWINSZ, &small);
        ioctl(pty.master, TIOCSWINSZ, &full);
        pty.Write("Z");
        pty.Drain(0.1);
    }
    pty.Drain(0.3);
    const size_t notice = pty.seen.rfind("needs a terminal"), question = pty.seen.rfind("Enter FULL");
    EXPECT_TRUE(notice == std::string::npos || question > notice) << "the size notice is left on the screen";
    pty.Write(".MEC\r\rn7\r1\r7\rnq\r");
    EXPECT_EQ(pty.Wait(), 0);
    EXPECT_TRUE(FileExists(dir.File("MAX/ZZZZZZZZZZ.MEC")));
}

TEST(Pty, TerminalTypesWithoutCursorAddressingAreRefusedBeforeAnyByte) {
    for (const char* type : {"dumb", "no-such-terminal-type"}) {
        SCOPED_TRACE(type);
        Pty pty("TERM=" + std::string(type) + " exec " + ShellQuote(kBinary) + " 2>&1");
        EXPECT_EQ(pty.Wait(), 1);
        EXPECT_EQ(pty.seen.find('\x1b'), std::string::npos) << pty.seen;
        EXPECT_EQ(pty.seen.rfind("tallowmire: ", 0), 0u) << pty.seen;
        EXPECT_EQ(std::count(pty.seen.begin(), pty.seen.end(), '\n'), 1);
    }
}

TEST(Pty, AnAbsurdCellSizeIsIgnoredAndTheTitleDrawnInCells) {
    const SampleDrive drive("");
    const TempDir& dir = drive.dir;
    // An absurd cell size; cells smaller than the picture's (xterm's 6x13);
    // a sixel terminal that tells no pixel size at all.
    const struct {
        std::string graphics;
        int xPixels, yPixels;
    } cases[] = {{"TALLOWMIRE_GRAPHICS=sixel ", 65535, 65535}, {"TALLOWMIRE_GRAPHICS=sixel ", 480, 325}, {"", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xPixels);
        Pty pty(c.graphics + "TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " exec " + ShellQuote(kBinary), 80, 25,
                c.xPixels, c.yPixels);
        if (c.graphics.empty()) {
            ASSERT_TRUE(pty.WaitFor("\x1b[c"));
            pty.Write("\x1b[>41;379;0c\x1b[?63;1;2;4;6;9;15;16;22;28c");  // xterm -ti vt340: sixel
        }
        ASSERT_TRUE(pty.WaitFor("Continue", 5));
        EXPECT_EQ(pty.seen.find("\x1bPq"), std::string::npos);  // no sixel picture
        ASSERT_TRUE(pty.PastTitle());  // the title seen already
        pty.Write("Q\r");
        EXPECT_EQ(pty.Wait(), 0);
    }
}

// A compiler that ends on the signal but leaves a child that ignores it:
// after the grace time what is left of its group is killed too.
TEST_F(TerminalTest, SignalsEndWhatTheCompilerLeftBehind) {
    SetCompiler("( trap '' TERM; echo ignoring; exec sleep 25 ) & echo $! > sleeper; wait #");
    Tmux t(Command());
    PastTitle(t);
    t.Type("c:\\max\\stub.mec\r\rn7\r1\r7\rnone line\rq\r");
    ASSERT_TRUE(t.WaitFor("ignoring"));
    ASSERT_EQ(system(("pkill -TERM -P " + t.Query("#{pane_pid}")).c_str()), 0);
    ASSERT_TRUE(t.WaitFor("status=143", 5)) << t.Capture();
    const std::string sleeper = ReadFile(dir.File("sleeper"));
    ASSERT_FALSE(sleeper.empty());
    const auto alive = [&] {
        const std::string stat = ReadFile("/proc/" + std::to_string(std::stoi(sleeper)) + "/stat");
        return !stat.empty() && stat.find(") Z ") == std::string::npos;
    };
    for (int i = 0; i < 50 && alive(); ++i) usleep(20000);
    EXPECT_FALSE(alive()) << "the compiler's child is still there";
}

// tmux whose own client shows no UTF-8 (a client started with LANG unset):
// its pane's cursor report says UTF-8, tmux itself says otherwise, and the
// border menu comes in the table that keeps the four styles apart.
TEST(Pty, TmuxWithoutAUtf8ClientKeepsTheBorderStylesApart) {
    const SampleDrive drive("");
    const TempDir& dir = drive.dir;
    const std::string socket = dir.File("tmux.sock");
    Pty pty("env -u LANG -u LC_ALL -u LC_CTYPE -u TMUX TERM=xterm tmux -S " + ShellQuote(socket) +
            " -f /dev/null new-session " + ShellQuote("TALLOWMIRE_DRIVE_C=" + ShellQuote(dir.path) + " " + ShellQuote(kBinary)));
    ASSERT_TRUE(pty.PastTitle()) << ::testing::PrintToString(pty.seen);
    pty.Write("c:\\max\\b.mec\r\rn7\r");
    ASSERT_TRUE(pty.WaitFor("4 - "));
    pty.Drain(0.5);
    for (const char* top : {"+====", "#===="}) EXPECT_NE(pty.seen.find(top), std::string::npos) << top;
    EXPECT_EQ(system(("tmux -S " + ShellQuote(socket) + " kill-server").c_str()), 0);
}

// A slow link: the probes' replies come after the program has gone on, and
// it ends before they arrive. They are dropped with its input, not left to
// the shell, whose input holds nothing a second later.
TEST(Pty, RepliesThatComeLateNeverReachTheShell) {
    TempDir dir;
    WriteFile(dir.File("s.mec"), "Slow link\r\n");
    Pty pty("env -u TMUX -u STY TERM=xterm " + ShellQuote(TALLOWMIRE_PREVIEW) + " " + ShellQuote(dir.File("s.mec")) +
            "; sleep 1; stty -icanon -echo min 0 time 1; echo LEFT=$(head -c 1000 | wc -c)");
    ASSERT_TRUE(pty.WaitFor("\x1b[c"));
    pty.Write("q");  // typed at once: the preview leaves before the replies come
    usleep(500000);
    pty.Write("\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
    ASSERT_TRUE(pty.WaitFor("LEFT=", 15));
    pty.Drain(0.3);
    EXPECT_NE(pty.seen.find("LEFT=0"), std::string::npos) << ::testing::PrintToString(pty.seen.substr(pty.seen.rfind("LEFT")));
}
