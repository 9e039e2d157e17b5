// The player of compiled display files: each code as the board shows it to
// the sample caller, waits answered by keys, and files that link and chain.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/Board.h"
#include "board/Player.h"
#include "mecca/Compiler.h"
#include "mecca/Listing.h"
#include "mecca/SourceFiles.h"
#include "support/TestSupport.h"

namespace {

struct Played {
    Console console;
    PlayResult result;
};

// A MECCA source compiled and played; name and folder place it for the names it gives.
Played Play(const std::string& source, BoardOptions options = {}, const std::string& path = "t.mec") {
    Played p;
    MeccaRun run;
    const DisplayFile file = DisplayBytes(path, CompileMeccaText(run, path, source).bytes);
    if (options.caller.now == 0) ParseMoment("2026-12-22 13:45:07", options.caller.now);
    p.result = PlayDisplay(p.console, file, options);
    return p;
}

// n letters with no four alike in a row, which the compiler would pack.
std::string Letters(size_t n) {
    std::string letters;
    for (size_t i = 0; i < n; ++i) letters += char('a' + i % 26);
    return letters;
}

std::string Row(const Console& c, int row) {
    std::string text = RowText(c, row);
    return text.erase(text.find_last_not_of(' ') + 1);
}

std::string Joined(const std::vector<std::string>& notes) {
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    return all;
}

}  // namespace

// One row per code: the text that starts at a cell, its colours (fg 16-31
// blinking), and where the cursor is afterwards.
TEST(Player, EachCodeAsTheBoardShowsIt) {
    const struct {
        const char* name;
        std::string source;
        int row, column;
        std::string text;
        int fg, bg;
        int cursorRow, cursorColumn;  // 0: not checked
    } cases[] = {
        {"plain text, grey on black", "Hello", 1, 1, "Hello", 7, 0, 1, 6},
        {"a colour word is that colour on black", "[yellow]Hi", 1, 1, "Hi", 14, 0, 1, 3},
        {"a background", "[yellow on blue]Hi", 1, 1, "Hi", 14, 1, 0, 0},
        {"[cls] is cyan on black, home", "ab[cls]x", 1, 1, "x", 3, 0, 1, 2},
        {"bright from the compiler's colour, not the screen's", "[red][cls][bright]X", 1, 1, "X", 12, 0, 0, 0},
        {"[fg] keeps the background", "[white on red][fg blue]x", 1, 1, "x", 1, 4, 0, 0},
        {"[enter] shows its prompt and goes to the next line", "a[enter]b\r\nc", 1, 1, "aPress ENTER to continue", 7, 0, 2, 3},
        {"the line end after [enter] is skipped", "a[enter]b\r\nc", 2, 1, "bc", 7, 0, 0, 0},
        {"a tab from column 1 is 8 blanks", "\tx", 1, 9, "x", 7, 0, 1, 10},
        {"a tab from column 8 is 9 blanks", "1234567\tx", 1, 17, "x", 7, 0, 0, 0},
        {"tab blanks take the background", "[white on blue]\tx", 1, 1, "        x", 15, 1, 0, 0},
        {"[cleol] in the background", "[white on blue]ab[cleol]", 1, 80, " ", 15, 1, 1, 3},
        {"[locate]", "[locate 5 10]X", 5, 10, "X", 7, 0, 5, 11},
        {"[up]", "[locate 5 10][up]X", 4, 10, "X", 7, 0, 0, 0},
        {"[right]", "[locate 5 10][right]X", 5, 11, "X", 7, 0, 0, 0},
        {"[bs]", "ab[bs]c", 1, 1, "ac", 7, 0, 0, 0},
        {"[repeat] and a digit count", "[repeat]-[5]|", 1, 1, "-----|", 7, 0, 0, 0},
        {"a packed run", "\xc4\xc4\xc4\xc4\xc4\xc4|", 1, 1, "\xc4\xc4\xc4\xc4\xc4\xc4|", 7, 0, 0, 0},
        {"a CR byte shows nothing", "ab[cr]c", 1, 1, "abc", 7, 0, 0, 0},
        {"[lf] is a line end", "ab[lf]c", 2, 1, "c", 7, 0, 0, 0},
        {"Ctrl-Z ends nothing", "a[26]b", 1, 1, "ab", 7, 0, 0, 0},
        {"[user] in the current colours", "[lightgreen][user]", 1, 1, "Robert Sample", 10, 0, 0, 0},
        {"[first] and [city]", "[first], [city]", 1, 1, "Robert, Springfield, IL", 7, 0, 0, 0},
        {"[date] and [time]", "[date] [time]", 1, 1, "22 Dec 26 13:45:07", 7, 0, 0, 0},
        {"[timeoff] is an hour on", "[timeoff]", 1, 1, "14:45:07 Tue Dec 22 2026", 7, 0, 0, 0},
        {"[usercall], [remain], [sys_name]", "[usercall] [remain] [sys_name]", 1, 1, "7th 60 The Tallowmire Board", 7, 0, 0, 0},
        {"[priv_level] of the caller", "[priv_abbrev] [priv_level]", 1, 1, "Normal 30", 7, 0, 0, 0},
        {"[priv_up] one class up", "[priv_up][priv_abbrev]", 1, 1, "Worthy", 7, 0, 0, 0},
        {"[priv_down] held at the lowest class", "[priv_down][priv_down][priv_down][priv_down][priv_abbrev]", 1, 1, "Twit", 7, 0, 0, 0},
        {"a failed test skips the rest of the line", "[eq sysop]only sysop\r\nall", 1, 1, "all", 7, 0, 0, 0},
        {"a passed test shows it", "[ge normal]normal\r\nall", 1, 1, "normal", 7, 0, 0, 0},
        {"[below] is strictly below", "[below normal]below\r\nall", 1, 1, "all", 7, 0, 0, 0},
        {"[le] is at most", "[le normal]at most\r\nall", 1, 1, "at most", 7, 0, 0, 0},
        {"[novice] is not the sample caller", "[novice]novice\r\n[regular]regular", 1, 1, "regular", 7, 0, 0, 0},
        {"[acs] with a level name", "[acs normal]in\r\n[acs sysop]out\r\nend", 2, 1, "end", 7, 0, 0, 0},
        {"[color] sections show, [nocolor] ones do not", "[color]c[endcolor][nocolor]n[endcolor]!", 1, 1, "c!", 7, 0, 0, 0},
        {"RIP sections are for RIP callers", "[rip]r[endrip][norip]n", 1, 1, "n", 7, 0, 0, 0},
        {"[quit] ends the file", "a[quit]b", 1, 1, "a", 7, 0, 1, 2},
        {"[goto] jumps", "[goto x]skipped[/x]shown", 1, 1, "shown", 7, 0, 0, 0},
        {"[onexit] and [log] take arguments nobody sees", "[log]a line for the log\r\n[tune]song x", 1, 1, "x", 7, 0, 0, 0},
        {"raw SGR acts on the terminal", "\x1b[[1;31mred", 1, 1, "red", 12, 0, 0, 0},
        {"a raw cursor move", "\x1b[[5;10Hx", 5, 10, "x", 7, 0, 0, 0},
        {"[blink]", "[yellow][blink]b", 1, 1, "b", 14 + 16, 0, 0, 0},
        {"[iftime] shown when now holds", "[iftime ge 13:00]after one\r\n", 1, 1, "after one", 7, 0, 0, 0},
        {"[iftime] skipped when not", "[iftime lt 13:00]before\r\nlater", 1, 1, "later", 7, 0, 0, 0},
        {"[iftime ge] holds in the very minute", "[iftime ge 13:45]now\r\nlater", 1, 1, "now", 7, 0, 0, 0},
        {"[iftime gt] does not", "[iftime gt 13:45]now\r\nlater", 1, 1, "later", 7, 0, 0, 0},
        {"[iftime ge] not a minute before", "[iftime ge 13:46]soon\r\nlater", 1, 1, "later", 7, 0, 0, 0},
        {"[islocal] fails, [isremote] passes", "[islocal]l\r\n[isremote]r", 1, 1, "r", 7, 0, 0, 0},
        {"[choice] without a menu answer", "[choice]Ano\r\nyes", 1, 1, "yes", 7, 0, 0, 0},
        {"[file] writes a letter the board shows", "[file]", 1, 1, "F", 7, 0, 0, 0},
        {"[display] to a missing file ends the display", "a[display]nowhere\r\nb", 1, 1, "a", 7, 0, 0, 0},
        {"[cleos] clears to the end of the screen", "[white on blue]\r\n\r\nxy[locate 1 1][cleos]", 3, 1, "  ", 15, 1, 1, 1},
        {"[repeatseq] repeats a pattern", "[repeatseq][2]ab[3]|", 1, 1, "ababab|", 7, 0, 0, 0},
        {"[hangup] ends everything", "a[hangup]b", 1, 1, "a", 7, 0, 0, 0},
        {"[exit] ends the file", "a[exit]b", 1, 1, "a", 7, 0, 0, 0},
        {"[menu_cmd] shows nothing of its line", "[menu_cmd goodbye]not shown\r\nshown", 1, 1, "shown", 7, 0, 0, 0},
        {"[key_poke] takes its line", "[key_poke]abc\r\nshown", 1, 1, "shown", 7, 0, 0, 0},
        {"[textsize] shows nothing", "[textsize 80 25]x", 1, 1, "x", 7, 0, 0, 0},
        {"[msg_cname] of the sample area", "[msg_cname] [file_cname]", 1, 1, "Local messages Files", 7, 0, 0, 0},
        {"[msg_local] passes, [msg_echo] fails", "[msg_echo]e\r\n[msg_local]l", 1, 1, "l", 7, 0, 0, 0},
        {"[ifexist] of a missing file fails", "[ifexist]nothere.bbs shown?\r\nafter", 1, 1, "after", 7, 0, 0, 0},
        {"[incity] looks in the city", "[incity]spring in\r\n[incity]paris out\r\nend", 2, 1, "end", 7, 0, 0, 0},
        {"[iftask]1 is the sample node", "[iftask]1 node one\r\n", 1, 1, "node one", 7, 0, 0, 0},
        {"[setpriv] changes the class", "[setpriv sysop][ge sysop]now sysop", 1, 1, "now sysop", 7, 0, 0, 0},
        {"a tab past column 80 wraps the counters", "[locate 1 78]\tx", 2, 1, "x", 7, 0, 0, 0},
        {"[on] after a colour word makes a background", "[white on red]x", 1, 1, "x", 15, 4, 0, 0},
        {"16 01 FF is bright white on grey, blinking", "[white on black][bg white]x", 1, 1, "x", 15 + 16, 7, 0, 0},
        {"after it the board starts again from SGR 0", "[white on black][bg white][cyan]x", 1, 1, "x", 3, 0, 0, 0},
        {"the terminal: ESC inside a sequence starts a new one", "\x1b[[3\x1b[[32mg", 1, 1, "g", 2, 0, 0, 0},
        {"the terminal: a C0 byte inside a sequence acts at once", "ab\x1b[[\x08\x08;1Hx", 1, 1, "x", 7, 0, 0, 0},
        {"the terminal: ESC and another byte are dropped", "\x1b" "7x", 1, 1, "x", 7, 0, 1, 2},
        {"the terminal: save and restore the cursor", "\x1b[[5;5H\x1b[[s\x1b[[1;1H\x1b[[ux", 5, 5, "x", 7, 0, 0, 0},
        {"the terminal: private sequences do nothing", "\x1b[[?25lx", 1, 1, "x", 7, 0, 0, 0},
        {"the terminal: erase to the line's start", "abcd\x1b[[1;2H\x1b[[1Kx", 1, 1, " xcd", 7, 0, 0, 0},
        {"the terminal: erase from the screen's start", "abcd\r\nefgh\x1b[[2;3H\x1b[[1Jx", 2, 1, "  xh", 7, 0, 2, 4},
        {"... the rows above too", "abcd\r\nefgh\x1b[[2;3H\x1b[[1Jx", 1, 1, "    ", 7, 0, 0, 0},
        {"the terminal: clear the screen homes", "ab\r\ncd\x1b[[2Jx", 1, 1, "x", 7, 0, 1, 2},
        {"a run of AVATAR bytes takes the byte after it", "[25][22][5];x", 1, 1, "x", 7, 0, 1, 2},
        {"a run of run bytes: its own runs take what follows", "[25][25][25]]\r\nz", 1, 1, "]]]]]]]]]]z", 7, 0, 0, 0},
        {"[msg_next]: the sample caller reads forward", "[msg_next]next\r\n[msg_prior]prior\r\nend", 1, 1, "next", 7, 0, 0, 0},
        {"[msg_attr] allows P and R only", "[msg_attr p]p\r\n[msg_attr r]r\r\n[msg_attr a]a\r\nend", 3, 1, "end", 7, 0, 0, 0},
        {"[ifexist] with an empty name skips its line", "[ifexist] shown?\r\nafter", 1, 1, "after", 7, 0, 0, 0},
        {"[quote] with no quote file keeps its line end", "[quote]\r\nnext", 2, 1, "next", 7, 0, 0, 0},
        {"an ACS part's relation is the delimiter after it", "[acs normal|,r]in\r\n[acs sysop|normal,sysop]out\r\nend", 2, 1, "end", 7, 0, 0, 0},
        {"the last ACS part decides after an or", "[acs twit,sysop|normal]in", 1, 1, "in", 7, 0, 0, 0},
        {"17 6B and any other letter reads a word", "[23][107][108]word shown", 1, 1, "shown", 7, 0, 0, 0},
        {"[log] reads at most 119 bytes", "[log]" + Letters(119) + "ABCDEF\r\nz", 1, 1, "ABCDEF", 7, 0, 0, 0},
        {"[node_display] reads its line, at most 84 bytes", "[node_display]2 f\r\n[node_display]" + Letters(84) + "TAIL", 1, 1, "TAIL", 7, 0, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const Played p = Play(t.source);
        const Console& c = p.console;
        EXPECT_EQ(RowText(c, t.row).substr(size_t(t.column - 1), t.text.size()), t.text);
        EXPECT_EQ(CellAt(c, t.row, t.column).fg, t.fg);
        EXPECT_EQ(CellAt(c, t.row, t.column).bg, t.bg);
        if (t.cursorRow) {
            EXPECT_EQ(c.row, t.cursorRow);
            EXPECT_EQ(c.column, t.cursorColumn);
        }
    }
}

// A [menu] answered by the keys given: a key it does not take gets the
// board's retry texts, the next is taken; with no keys left the display
// ends where the board waits.
TEST(Player, AMenuAnsweredByKeys) {
    const std::string menu = "Pick: [menu]AB\r\n[choice]AYou took A\r\n[choice]BYou took B\r\nend";
    BoardOptions options;
    options.keys = "xb";
    const Played p = Play(menu, options);
    EXPECT_EQ(Row(p.console, 1), "Pick: x");
    EXPECT_EQ(Row(p.console, 2), "I don't understand \"x\".  Try again: b");
    EXPECT_EQ(Row(p.console, 3), "You took B");
    EXPECT_EQ(Row(p.console, 4), "end");
    EXPECT_FALSE(p.result.waiting);

    const Played waiting = Play(menu);
    EXPECT_TRUE(waiting.result.waiting);
    EXPECT_EQ(Row(waiting.console, 1), "Pick:");
    EXPECT_EQ(Row(waiting.console, 2), "");
    EXPECT_NE(Joined(waiting.result.notes).find("waits at a [menu]"), std::string::npos);
}

// Lines for some classes only, shown to a normal caller and to the sysop.
TEST(Player, PrivilegeGatedLines) {
    const std::string source = "All callers\r\n[ge sysop]Sysop only\r\n[eq normal]Normal only\r\n"
                               "[acs >=disgrace/!1]Keyed\r\nEnd";
    const Played normal = Play(source);
    EXPECT_EQ(Row(normal.console, 1), "All callers");
    EXPECT_EQ(Row(normal.console, 2), "Normal only");
    EXPECT_EQ(Row(normal.console, 3), "Keyed");
    EXPECT_EQ(Row(normal.console, 4), "End");
    BoardOptions sysop;
    sysop.caller.privilege = PrivilegeLetter("sysop");
    const Played s = Play(source, sysop);
    EXPECT_EQ(Row(s.console, 2), "Sysop only");
    EXPECT_EQ(Row(s.console, 3), "Keyed");
}

// The caller's keys (--caller-keys): tests of keys, key lists and ACS key
// parts see them; [1file] never does.
TEST(Player, TheCallersKeys) {
    const std::string source = "[1equal]one\r\n[1xclude]not one\r\n[ifkey]1A both\r\n[ifkey]1B not both\r\n"
                               "[acs normal/a]a on\r\n[acs normal/!a]a off\r\n[1file]rest\r\nnever";
    BoardOptions keyed;
    keyed.caller.keys = "1A";
    const Played p = Play(source, keyed);
    EXPECT_EQ(Row(p.console, 1), "one");
    EXPECT_EQ(Row(p.console, 2), "both");
    EXPECT_EQ(Row(p.console, 3), "a on");
    EXPECT_EQ(Row(p.console, 4), "");
    const Played none = Play(source);
    EXPECT_EQ(Row(none.console, 1), "not one");
    EXPECT_EQ(Row(none.console, 2), "a off");
    EXPECT_EQ(Row(none.console, 3), "");
}

// [moreoff] holds the automatic More prompt back, [moreon] lets it come again.
TEST(Player, MoreOffAndOn) {
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
    BoardOptions options;
    options.keepSent = true;
    const Played off = Play("[moreoff]" + lines, options);
    EXPECT_EQ(off.result.sent.find("More ["), std::string::npos);
    const Played on = Play("[moreoff]" + lines + "[moreon]" + lines, options);
    EXPECT_NE(on.result.sent.find("More ["), std::string::npos);
}

// More after 24 line ends: with no key Enter goes on, "n" stops the file,
// "=" runs on without prompting again.
TEST(Player, MorePromptsAnsweredByKeys) {
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
    BoardOptions stop;
    stop.keys = "n";
    const Played stopped = Play(lines + "after", stop);
    EXPECT_EQ(Row(stopped.console, 24), "line 24");
    EXPECT_EQ(Row(stopped.console, 25), "");  // the prompt, answered and erased
    EXPECT_EQ(stopped.console.row, 25);
    BoardOptions nonStop;
    nonStop.keys = "=";
    const Played all = Play(lines + "after", nonStop);
    EXPECT_EQ(Row(all.console, 25), "after");
    EXPECT_EQ(Row(all.console, 24), "line 30");
    const Played enter = Play(lines);
    EXPECT_EQ(Row(enter.console, 24), "line 30");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(enter.console, row).find("More"), std::string::npos) << row;
}

// The sysop at the keyboard of a preview leaves at a wait with q (where no
// answer is read) or Ctrl-C: the play stops there, the screen as it was,
// nothing after it sent; at a [readln] q is an answer.
TEST(Player, TheSysopLeavesAtAWait) {
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
    struct Case {
        const char* what;
        std::string source, keys, row25;
        bool left;
    };
    const Case cases[] = {
        {"q at More", lines + "after", "q", "More [Y,n,=]?", true},
        {"Ctrl-C at More", lines + "after", "\x03", "More [Y,n,=]?", true},
        {"Ctrl-C at a [readln]", "Name? [readln]\r\nafter", "\x03", "", true},
        {"q at a [readln] is the answer", "Name? [readln]\r\nafter", "q\r", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeccaRun run;
        const DisplayFile file = DisplayBytes("t.mec", CompileMeccaText(run, "t.mec", c.source).bytes);
        BoardOptions options;
        options.interactive = true;
        Console console;
        QueueKeys(console, c.keys);
        const PlayResult shown = PlayDisplay(console, file, options);
        EXPECT_EQ(shown.left, c.left);
        if (!c.row25.empty()) {
            EXPECT_EQ(Row(console, 25), c.row25);
        }
        const std::string screen = Joined(ScreenRows(console));
        EXPECT_EQ(screen.find("after") != std::string::npos, !c.left) << screen;
    }
}

// A [repeatseq] whose pattern, sent through the output stage, is another
// [repeatseq] taking its bytes from the copies: it nests without end, and
// the preview stops it with a note long before the stack would run out.
TEST(Player, RepeatsThatRepeatThemselvesStop) {
    const std::string bytes("\x16\x19\x0e\x6d\x08\x01\x16\x19\x42\x20\x0a\x0c\x00\x02\x05\x05\x5b\x41", 18);
    Console console;
    const PlayResult shown = PlayDisplay(console, DisplayBytes("t.bbs", bytes), BoardOptions{});
    EXPECT_NE(Joined(shown.notes).find("the display ends: [repeatseq] patterns repeat AVATAR codes 1000 deep"),
              std::string::npos)
        << Joined(shown.notes);
}

// How many bytes the output stage takes for an AVATAR code or a run that a
// run's copies begin, as the board reads each layout (0: not known yet).
TEST(Player, CodesTheOutputStageCompletes) {
    const std::pair<std::string, size_t> cases[] = {
        {"\x19", 3},                  // a run: its byte and its count
        {"\x16", 2},                  // 16 and a code byte no row names
        {"\x16\x02", 2},              // no arguments
        {"\x16\x01", 0},              // a colour: its first byte says how many
        {"\x16\x01\x07", 3},
        {"\x16\x01\x10", 4},          // 10, then the attribute
        {"\x16\x08", 4},              // row, column
        {"\x16\x0c", 5},              // attribute, rows, columns
        {"\x16\x0d", 6},              // attribute, character, rows, columns
        {"\x16\x0a", 7},              // five codes
        {"\x16\x0b", 7},
        {"\x16\x19", 0},              // a pattern: its length says how many
        {"\x16\x19\x03", 7},          // length, three bytes, count
        {"\x16\x09", 0},              // the next byte is another code's
        {"\x16\x09\x01\x10", 5},
        {"\x16\x0e\x09\x08", 6},
    };
    for (const auto& [pending, length] : cases)
        EXPECT_EQ(board::PendingLength(pending), length) << HexBytes(pending);
}

// AVATAR codes that read the byte after them as another code's (16 09, 16
// 0E) or each of the next five (16 0A, 16 0B), nine deep at most, and codes
// the file ends inside, as the board sends them to an ANSI caller.
TEST(Player, AvatarCodesReadAsOtherCodes) {
    const std::string blink = "\x1b[5m";
    struct Case {
        const char* what;
        std::string bytes, sent;
    };
    const Case cases[] = {
        {"16 09 before a colour", "\x16\x09\x01\x0e" "A", "\x1b[1;33mA"},
        {"16 0E and 16 09 before a locate", "\x16\x0e\x09\x08\x03\x05" "X", "\x1b[3;5HX"},
        {"16 0A: five codes", "\x16\x0a\x02\x03\x04\x05\x06" "B", blink + "\x1b[A\x1b[B\x1b[D\x1b[CB"},
        {"eight deep", "\x16\x0a" + std::string(7, '\x0a') + "\x02", blink},
        {"nine deep: swallowed", "\x16\x0a" + std::string(8, '\x0a') + "\x02", ""},
        {"a colour the file ends after its 10", "A\x16\x01\x10", "A\x1b[1;47m"},  // read as 7F
        {"a locate the file ends inside", "A\x16\x08\x03", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardOptions options;
        options.keepSent = true;
        Console console;
        const PlayResult shown = PlayDisplay(console, DisplayBytes("t.bbs", c.bytes), options);
        EXPECT_EQ(HexBytes(shown.sent), HexBytes(c.sent));
    }
}

// The caller's screen length and width as the board counts them, and a
// [textsize] in the file, which sets both (a size out of range is the
// caller's own); the terminal stays 80x25.
TEST(Player, ScreenLengthAndWidth) {
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
    BoardOptions shortScreen;
    shortScreen.keys = "n";
    shortScreen.length = 10;
    const Played ten = Play(lines, shortScreen);
    EXPECT_EQ(Row(ten.console, 9), "line 9");
    EXPECT_EQ(Row(ten.console, 10), "");  // the prompt after 9 line ends, answered n

    std::string wide;  // 45 characters a line: two lines each on a screen 40 wide
    for (int i = 1; i <= 20; ++i) wide += Letters(44) + char('A' + i) + "\r\n";
    BoardOptions narrow;
    narrow.keys = "n";
    narrow.width = 40;
    const Played forty = Play(wide, narrow);
    EXPECT_EQ(Row(forty.console, 12).back(), 'M');  // twelve lines count 24: the prompt comes after them
    EXPECT_EQ(Row(forty.console, 13), "");

    BoardOptions stop;
    stop.keys = "n";
    const Played sized = Play("[textsize 40 10]\r\n" + wide, stop);
    EXPECT_EQ(Row(sized.console, 5).back(), 'E');  // prompts after the fourth: 2 + 4 x 2 = 10
    EXPECT_EQ(Row(sized.console, 6), "");
    const Played widthOnly = Play("[textsize 29][col80]wide\r\nnarrow\r\n", {});
    EXPECT_EQ(Row(widthOnly.console, 1), "narrow");
}

// Hot keys: More and [menu] take a key without Enter, echoed after the
// remembered attribute is sent again (Enter as a blank); [hotkeys] shows.
TEST(Player, ACallerWithHotKeys) {
    BoardOptions hot;
    hot.hotKeys = true;
    hot.keys = "|";
    const Played enter = Play("[hotkeys]hot\r\n[white on blue]Pick:[menu]AB|", hot);
    EXPECT_EQ(Row(enter.console, 1), "hot");
    EXPECT_EQ(CellAt(enter.console, 2, 6).ch, ' ');
    EXPECT_EQ(CellAt(enter.console, 2, 6).fg, 15);
    EXPECT_EQ(CellAt(enter.console, 2, 6).bg, 1);
    hot.keys = "A";
    const Played dark = Play("[black]dark[menu]AB\r\nnext", hot);
    EXPECT_EQ(Row(dark.console, 1), "dark");  // the A became the attribute: 41, blue on red
    EXPECT_EQ(CellAt(dark.console, 2, 1).fg, 1);
    EXPECT_EQ(CellAt(dark.console, 2, 1).bg, 4);
    EXPECT_EQ(Row(Play("[hotkeys]hot\r\nend").console, 1), "end");
}

// A TTY caller: no colour, cursor or erase sequence; the counters still
// move; after an area code nothing more is sent; colour sections swap.
TEST(Player, ATtyCaller) {
    BoardOptions tty;
    tty.tty = true;
    const struct {
        const char* name;
        std::string source;
        int row;
        std::string text;
    } cases[] = {
        {"colours send nothing", "[yellow on blue]x", 1, "x"},
        {"[locate] to another column sends nothing", "[locate 5 10]X", 1, "X"},
        {"[locate] to column 1 is a line end", "ab[locate 5 1]X", 2, "X"},
        {"[right] is a blank", "a[right]b", 1, "a b"},
        {"the colour sections swap", "[color]c[endcolor][nocolor]n[endcolor]!", 1, "n!"},
        {"nothing more after an area code", "before[22][12][7][1][1]after\r\nmore", 1, "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Played p = Play(c.source, tty);
        EXPECT_EQ(Row(p.console, c.row), c.text);
        EXPECT_EQ(CellAt(p.console, c.row, 1).fg, 7);
        EXPECT_EQ(CellAt(p.console, c.row, 1).bg, 0);
    }
    EXPECT_NE(Joined(Play("a[22][12][7][1][1]b", tty).result.notes).find("TTY caller"), std::string::npos);
}

// The current board's pipe and theme colour codes (--pipes), and a note
// when a file that holds them is played without them.
TEST(Player, PipeColourCodes) {
    BoardOptions pipes;
    pipes.pipes = true;
    const struct {
        const char* name;
        std::string source;
        std::string text;
        int column, fg, bg;
    } cases[] = {
        {"a foreground", "a|14b", "ab", 2, 14, 0},
        {"a background", "|14|17x", "x", 1, 14, 1},
        {"a background with blink", "|26x", "x", 1, 7 + 16, 2},
        {"|| shows one |", "a||b", "a|b", 2, 7, 0},
        {"a value of 32-99 is text", "|45x", "|45x", 1, 7, 0},
        {"| and a digit, then a new code", "|1|05x", "|1x", 3, 5, 0},
        {"a theme code", "|hdx", "x", 1, 12, 0},
        {"an unknown slot changes nothing", "|zzx", "x", 1, 7, 0},
        {"| and another byte is text", "|!x", "|!x", 1, 7, 0},
        {"an unfinished code at the end is text", "end|", "end|", 4, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Played p = Play(c.source, pipes);
        EXPECT_EQ(Row(p.console, 1), c.text);
        EXPECT_EQ(CellAt(p.console, 1, c.column).fg, c.fg);
        EXPECT_EQ(CellAt(p.console, 1, c.column).bg, c.bg);
    }
    const Played plain = Play("a|14b");
    EXPECT_EQ(Row(plain.console, 1), "a|14b");
    EXPECT_NE(Joined(plain.result.notes).find("has pipe colour codes; --pipes shows them as the current board does"),
              std::string::npos);
}

// A caller without IBM characters: every byte from 7F sent as a character
// goes out as its nearest ASCII, a packed run too; [ibmchars] skips.
TEST(Player, ACallerWithoutIbmCharacters) {
    BoardOptions plain;
    plain.ibmCharacters = false;
    const Played p = Play("\xc9\xcd\xbb \xb3\xba \xdb\xb0 caf\x82 \xc4\xc4\xc4\xc4\xc4\r\n[ibmchars]ibm\r\nend", plain);
    EXPECT_EQ(Row(p.console, 1), "+-+ || XX cafe -----");
    EXPECT_EQ(Row(p.console, 2), "end");
    EXPECT_EQ(Row(Play("[ibmchars]ibm").console, 1), "ibm");
}

// [link] shows another file in place (its name in any case, a .mec compiled
// where the .bbs is missing) and the file goes on; a missing one shows
// nothing; [display] chains, and a loop of them ends after 16 hand-overs.
TEST(Player, LinksAndChains) {
    TempDir dir;
    WriteFile(dir.File("HEADER.MEC"), "[yellow]HEADER\r\n");
    const Played linked = Play("[link]header\r\nBody\r\n[link]gone\r\nEnd", {}, dir.File("t.mec"));
    EXPECT_EQ(Row(linked.console, 1), "HEADER");
    EXPECT_EQ(CellAt(linked.console, 1, 1).fg, 14);
    EXPECT_EQ(Row(linked.console, 2), "Body");
    EXPECT_EQ(Row(linked.console, 3), "End");
    EXPECT_NE(Joined(linked.result.notes).find("[link]gone"), std::string::npos);

    WriteFile(dir.File("a.mec"), "A[display]b\r\n");
    WriteFile(dir.File("b.mec"), "B[display]a\r\n");
    const Played loop = Play("[display]a\r\n", {}, dir.File("t.mec"));
    EXPECT_EQ(Row(loop.console, 1), "ABABABABABABABAB");
    EXPECT_NE(Joined(loop.result.notes).find("a 17th file"), std::string::npos) << Joined(loop.result.notes);

    BoardOptions rooted;
    rooted.root = dir.path;
    const Played outside = Play("x[display]..\\secret\r\ny", rooted, dir.File("t.mec"));
    EXPECT_EQ(Row(outside.console, 1), "x");
    EXPECT_NE(Joined(outside.result.notes).find("leaves the board's folder"), std::string::npos);

    // The board nests at most eight displays: a deeper [link] shows nothing.
    for (int i = 1; i <= 9; ++i)
        WriteFile(dir.File("n" + std::to_string(i) + ".mec"), std::to_string(i) + "[link]n" + std::to_string(i + 1) + "\r\n");
    const Played deep = Play("0[link]n1\r\n", {}, dir.File("t.mec"));
    EXPECT_EQ(Row(deep.console, 1), "01234567");
}

// A name found only by ignoring letter case is shown, as the board on DOS
// and OS/2 shows it, with one note: the board on Linux would not find it.
TEST(Player, NamesFoundOnlyByFoldingCase) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("misc"));
    WriteFile(dir.File("misc/bul_hdr.bbs"), "HDR");
    const Played folded = Play("[link]Misc\\Bul_Hdr\r\n[link]Misc\\Bul_Hdr\r\n", {}, dir.File("t.mec"));
    EXPECT_EQ(Row(folded.console, 1), "HDRHDR");
    ASSERT_EQ(folded.result.notes.size(), 1u) << Joined(folded.result.notes);
    EXPECT_NE(folded.result.notes[0].find("misc/bul_hdr.bbs"), std::string::npos);
    EXPECT_NE(folded.result.notes[0].find("case-sensitive"), std::string::npos);
    const Played exact = Play("[link]misc\\bul_hdr\r\n", {}, dir.File("t.mec"));
    EXPECT_EQ(Row(exact.console, 1), "HDR");
    EXPECT_TRUE(exact.result.notes.empty()) << Joined(exact.result.notes);
}

// A compiled .bbs given as it is, and an on-exit file after [quit].
TEST(Player, ACompiledFileAndItsOnExitFile) {
    TempDir dir;
    WriteFile(dir.File("bye.bbs"), "Goodbye");
    WriteFile(dir.File("x.bbs"), "\x0f\x46" "bye\r\n\x16\x01\x10\x8e" "Hi\x0f\x51never");
    DisplayFile file;
    const FileResult loaded = LoadDisplayFile(dir.File("x.bbs"), file);
    ASSERT_TRUE(loaded.Done()) << loaded.why;
    Console console;
    PlayDisplay(console, file, BoardOptions{});
    EXPECT_EQ(Row(console, 1), "HiGoodbye");
    EXPECT_EQ(CellAt(console, 1, 1).fg, 14);
}

// An on-exit file set right before a [display] follows the displayed file;
// one set earlier, with anything shown since, is forgotten.
TEST(Player, OnExitFilesAcrossADisplay) {
    TempDir dir;
    WriteFile(dir.File("menu.mec"), "Menu ");
    WriteFile(dir.File("bye.mec"), "Bye");
    const Played kept = Play("[onexit]bye\r\n[display]menu\r\n", {}, dir.File("t.mec"));
    EXPECT_EQ(Row(kept.console, 1), "Menu Bye");
    const Played forgotten = Play("[onexit]bye\r\nText [display]menu\r\n", {}, dir.File("t.mec"));
    EXPECT_EQ(Row(forgotten.console, 1), "Text Menu");
}

// A raw file goes to the output stage as it is: no display codes (an 01 is
// no [enter]), a CR is a real one, AVATAR codes and runs still act, and a
// SAUCE record at its end is not shown.
TEST(Player, RawFiles) {
    TempDir dir;
    std::string sauce = "SAUCE00" + std::string(121, ' ');
    sauce[104] = 0;
    WriteFile(dir.File("art.ans"), "abc\rX\x01\x16\x01\x0e" "Y\x19-\x04\r\n\x1a" + sauce);
    DisplayFile art;
    const FileResult loaded = LoadDisplayFile(dir.File("art.ans"), art);
    ASSERT_TRUE(loaded.Done()) << loaded.why;
    EXPECT_TRUE(art.raw);
    Console console;
    PlayDisplay(console, art, BoardOptions{});
    EXPECT_EQ(Row(console, 1), "XY----");  // the 01 takes a column of the board's, none of the terminal's
    EXPECT_EQ(CellAt(console, 1, 2).fg, 14);
    EXPECT_EQ(Row(console, 2), "");
}

// A loop of [top] or [goto] ends after a bounded number of bytes read.
TEST(Player, LoopsEnd) {
    const Played top = Play("x[top]");
    EXPECT_NE(Joined(top.result.notes).find("500000 bytes read"), std::string::npos);
    const Played jumps = Play("[/a]y[goto a]");
    EXPECT_NE(Joined(jumps.result.notes).find("bytes read"), std::string::npos);
}

// The smallest cases where the board's own code decides: each row a source,
// the rows it shows (from row 1) and the colour of the first cell.
TEST(Player, EdgeCasesReadFromTheBoardsCode) {
    const struct {
        const char* name;
        std::string source;
        std::vector<std::string> rows;
        int fg;
    } cases[] = {
        {"[acs -]: an empty level after the '-' is level 0", "[acs -]x\r\nlast", {"x", "last"}, 7},
        {"[xpirein] with a word that is no number passes", "[xpirein]x shown\r\nlast", {"shown", "last"}, 7},
        {"[xpirein] 65536 is 0 and passes", "[xpirein]65536 shown\r\nlast", {"shown", "last"}, 7},
        {"[xpirein] 32768 wraps negative and fails", "[xpirein]32768 hidden\r\nlast", {"last"}, 7},
        {"[setpriv] with a letter of no class keeps the level", "[setpriv q][ge extra]t\r\nlast", {"last"}, 7},
        {"an ESC sends the code after it raw", "[27][yellow]M", {"\x8eM"}, 7},
        {"[filenew] with an empty name skips its line", "[filenew] zz\r\nlast", {"last"}, 7},
        {"an AVATAR run of an even count pairs its bytes", "[repeat][22][2]vw", {"vw"}, 7},
        {"a line argument ends at a run's count of 0A", "[log][25]\r\nlast", {"last"}, 7},
        {"... the word of [xpirein] too", "[xpirein]5[25]x[10]z\r\nlast", {"z", "last"}, 7},
        {"[9below]: 9 is no key, only the level is tested", "a[9below]K\r\nlast", {"aK", "last"}, 7},
        {"[0below] likewise", "[0below]K\r\nlast", {"K", "last"}, 7},
        {"[0equal] compares the level with 65535", "[0equal]K\r\nlast", {"last"}, 7},
        {"[goto] with no label digits goes on after its word", "A[goto]\r\nlast", {"Alast"}, 7},
        {"[repeatseq] over 24: the 25th byte is the count, the rest raw",
         "[repeatseq][26]abcdefghijklmnopqrstuvwx[1][sysop_name]Z", {"abcdefghijklmnopqrstuvwxZ"}, 7},
        {"a run's count of 16 inside a pattern is a count", "[repeatseq][4][25]\xdb[22][[[2]",
         {std::string(22, '\xdb') + "[" + std::string(22, '\xdb') + "["}, 7},
        {"[msg_carea] and [msg_sarea] are two wide", "[msg_carea]|[msg_sarea]|", {" 1| 1|"}, 7},
        {"[timeoff] ends in a line end", "[timeoff]x", {"14:45:07 Tue Dec 22 2026", "x"}, 7},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const Played p = Play(t.source);
        for (size_t i = 0; i < t.rows.size(); ++i) EXPECT_EQ(Row(p.console, int(i) + 1), t.rows[i]) << "row " << i + 1;
        EXPECT_EQ(Row(p.console, int(t.rows.size()) + 1), "");
        EXPECT_EQ(CellAt(p.console, 1, 1).fg, t.fg);
    }
}

// A cursor move that takes the board's line count to 0 or below prompts
// More at once, each time.
TEST(Player, MoreCountAtZeroPromptsAtOnce) {
    BoardOptions options;
    options.keepSent = true;
    const Played p = Play("[locate 1 1][up][up]X\r\nY", options);
    size_t prompts = 0;
    for (size_t at = p.result.sent.find("More ["); at != std::string::npos; at = p.result.sent.find("More [", at + 1))
        ++prompts;
    EXPECT_EQ(prompts, 2u);
    EXPECT_EQ(Row(p.console, 1), "X");
    EXPECT_EQ(Row(p.console, 2), "Y");
}
