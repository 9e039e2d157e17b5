/*
 * Runs MECCA source through the preview onto an in-memory Console, then checks text and colours
 * cell by cell. Most preview tests go through one helper that starts from a fresh screen and does
 * not wait for keys; the live test queues keys itself. The bulletin tests go the longer way round:
 * they fill a Session's options, queue typed answers, let WriteBulletin write a file in a
 * temporary folder, and then compile or preview that file. Answers must be queued before
 * WriteBulletin runs, because it takes its input from the session's console.
 */
#include <gtest/gtest.h>

#include "bulletin/BulletinFile.h"
#include "bulletin/WriteBulletin.h"
#include "console/Failure.h"
#include "mecca/Compiler.h"
#include "preview/MeccaView.h"
#include "questionnaire/Tables.h"
#include "support/TestSupport.h"

namespace {

// Each call plays onto a new Console, so no cursor, colour or text carries over. The false passed
// on means that an [enter] goes on without a key. Problems found in the source are dropped unless
// the caller passes a result, so a test that expects some must ask for it.
Console Show(const std::string& source, PreviewResult* result = nullptr, const PreviewCaller& caller = {}) {
    Console c;
    const PreviewResult shown = ShowMecca(c, source, false, caller);
    if (result) *result = shown;
    return c;
}

std::string Lines(int count) {
    std::string text;
    for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\r\n";
    return text;
}

}  // namespace

// Each construct as the board shows it: the cells that start at a place,
// with their colours (fg 16-31 blinking).
TEST(Preview, ConstructsAsTheBoardShowsThem) {
    // Rows and columns count from 1. The text is compared for its own length, so a trailing blank
    // matters: "a " also proves that nothing was shown after the a. A blinking colour is the
    // colour plus 16, as in 20 for blinking red (4).
    const struct {
        const char* name;
        std::string source;
        int row, column;
        std::string text;
        int fg, bg;
    } cases[] = {
        {"plain text starts grey on black", "Hello", 1, 1, "Hello", 7, 0},
        {"colour word", "[yellow]Hi", 1, 1, "Hi", 14, 0},
        {"gray is light grey", "[gray]x", 1, 1, "x", 7, 0},
        {"lightgray and darkgray are dark grey", "[lightgray]x[darkgrey]y", 1, 1, "xy", 8, 0},
        {"case does not matter", "[LightCyan]x", 1, 1, "x", 11, 0},
        {"X on Y", "[yellow on blue]x", 1, 1, "x", 14, 1},
        {"a colour word after X on Y is on black", "[yellow on blue]a[white]b", 1, 2, "b", 15, 0},
        {"light background in on shows dark", "[white on lightred]x", 1, 1, "x", 15, 4},
        {"commas and semicolons separate words", "[yellow,on,red]x[white;on;green]y", 1, 1, "x", 14, 4},
        {"fg changes the foreground only", "[yellow on blue][fg red]x", 1, 1, "x", 4, 1},
        {"bg changes the background only", "[yellow][bg green]x", 1, 1, "x", 14, 2},
        {"on alone is a background", "[yellow][on red]x", 1, 1, "x", 14, 4},
        {"bright", "[red][bright]x", 1, 1, "x", 12, 0},
        {"dim", "[lightred on blue][dim]x", 1, 1, "x", 4, 1},
        {"blink", "[red on blue][blink]x", 1, 1, "x", 20, 1},
        {"steady", "[red blink steady]x", 1, 1, "x", 4, 0},
        {"a colour word ends blinking", "[blink][cyan]x", 1, 1, "x", 3, 0},
        {"several words in one bracket", "[blue][white pause]x", 1, 1, "x", 15, 0},
        {"literal bracket", "[[x]", 1, 1, "[x]", 7, 0},
        {"bytes by number", "[201][205 187]", 1, 1, "\xC9\xCD\xBB", 7, 0},
        {"CP437 bytes pass", "\xC9\xCD", 1, 1, "\xC9\xCD", 7, 0},
        {"comment drops the rest of its bracket", "[comment anything [at] all]ok", 1, 1, " all]ok", 7, 0},
        {"cls: cyan on black at home", "[yellow on blue]gone\r\nmore[cls]x", 1, 1, "x ", 3, 0},
        {"enter: the prompt in the current colours", "[yellow on blue]A[enter]B", 1, 1, "A" + kPressEnterPrompt, 14, 1},
        {"enter: the next line, and its line end skipped", "[enter]B\r\nC\r\nD", 2, 1, "BC", 7, 0},
        {"enter: later line ends count again", "[enter]B\r\nC\r\nD", 3, 1, "D", 7, 0},
        {"tab byte to the next stop", "a\tb", 1, 9, "b", 7, 0},
        {"tab word", "12345678[tab]x", 1, 17, "x", 7, 0},
        {"tab stops at column 80", "[yellow]" + std::string(75, '.') + "\t\tx", 1, 80, "x", 14, 0},
        {"bell and byte 7 show nothing", "a[bell][7]b", 1, 1, "ab", 7, 0},
        {"Ctrl-Z ends the file", "a\x1A" "b", 1, 1, "a ", 7, 0},
        {"display stops the file", "a[display]misc\\next\r\nb", 1, 1, "a ", 7, 0},
        {"link takes its file name", "a[link]misc\\x b", 1, 1, "a b", 7, 0},
        {"unknown words show nothing", "[yelow]x[/label][goto label][Sbelow][menu_cmd x]y", 1, 1, "xy", 7, 0},
        {"arguments are not shown", "[iftime ge 12:00]x[textsize 80 25]y", 1, 1, "xy", 7, 0},
        {"a full row wraps only at the next character", std::string(80, 'a') + "\r\nb", 2, 1, "b", 7, 0},
        {"the 81st character wraps", std::string(80, 'a') + "b", 2, 1, "b", 7, 0},
        {"25 lines use row 25", Lines(24) + "line 25", 25, 1, "line 25", 7, 0},
        {"raw control bytes act as on a terminal, CR is dropped", "abc\x08\x08X\ry", 1, 1, "aXy", 7, 0},
        {"26 lines scroll all 25 rows", Lines(26) + "x", 1, 1, "line 3", 7, 0},
        {"a scrolled-in row takes the current colours", Lines(24) + "[white on blue]x\r\n\r\n", 25, 1, "    ", 15, 1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const Console c = Show(t.source);
        // Span includes its last column, hence the minus 1: "Hi" at column 1 reads columns 1 to 2.
        EXPECT_EQ(Span(c, t.row, t.column, t.column + int(t.text.size()) - 1), t.text);
        // Colours are checked at the first cell of the text alone, so a case about a later colour
        // has to start its text there, as "b" at column 2 does.
        EXPECT_EQ(CellAt(c, t.row, t.column).fg, t.fg);
        EXPECT_EQ(CellAt(c, t.row, t.column).bg, t.bg);
    }
}

TEST(Preview, ClearToEndOfLineTakesTheBackground) {
    // Six letters leave the cursor on column 7 and the two backspaces bring it to column 5, so the
    // clear starts on the e. Columns 5 to 80 turn blue, while the d in column 4 keeps its black
    // background.
    const Console c = Show("abcdef[white on blue][8][8][cleol]");
    EXPECT_EQ(Span(c, 1, 1, 5), "abcd ");
    EXPECT_EQ(CellAt(c, 1, 5).bg, 1);
    EXPECT_EQ(CellAt(c, 1, 80).bg, 1);
    EXPECT_EQ(CellAt(c, 1, 4).bg, 0);
}

TEST(Preview, CallerDataInTheCurrentColours) {
    // The expected times are in UTC, so the zone is pinned for the whole process, and tzset makes
    // the C library read it again.
    setenv("TZ", "UTC", 1);
    tzset();
    PreviewCaller caller;
    caller.now = 1797946507;  // 22 Dec 2026, 13:35:07 UTC
    const Console c = Show("[yellow on blue][user]|[first]|[city]|[date]|[time]|[usercall]|[remain]|[timeoff]\r\n"
                           "[sys_name]|[sysop_name]|[lastcall]", nullptr, caller);
    // The fields share one row, so a field of the wrong length also shifts those after it. 14:35
    // is the current time plus the 60 minutes shown by [remain].
    const std::string first = "Robert Sample|Robert|Springfield, IL|22 Dec 26|13:35:07|7th|60|14:35";
    EXPECT_EQ(Span(c, 1, 1, int(first.size())), first);
    EXPECT_EQ(Span(c, 2, 1, 40), "The Tallowmire Board|Sam Sysop|21 Dec 26");
    EXPECT_EQ(CellAt(c, 1, 1).fg, 14);
    EXPECT_EQ(CellAt(c, 1, 1).bg, 1);
    caller.name = "Ann Other";
    EXPECT_EQ(Span(Show("[name]", nullptr, caller), 1, 1, 9), "Ann Other");
    // The environment belongs to the process, so later tests would otherwise keep UTC. The checks
    // above are EXPECTs, which go on after a failure and still reach this line.
    unsetenv("TZ");
    tzset();
}

TEST(Preview, EnterWaitsForEnterAndThePromptStays) {
    Console live;
    // The x and the extended key must be read and ignored; the carriage return is what ends the
    // wait. An empty queue afterwards shows that all three were taken.
    live.keys = {"x", Extended(72), "\r"};
    EXPECT_TRUE(ShowMecca(live, "[green]A[enter]after", true).problems.empty());
    EXPECT_TRUE(live.keys.empty());
    EXPECT_EQ(Span(live, 1, 1, 25), "A" + kPressEnterPrompt);
    EXPECT_EQ(CellAt(live, 1, 2).fg, 2);
    EXPECT_EQ(Span(live, 2, 1, 5), "after");
}

TEST(Preview, UnclosedBracketAndChainedFilesAreReported) {
    PreviewResult result;
    const Console c = Show("fine\r\n[yellow]ok\r\nbad [white\r\nnever", &result);
    // An ASSERT, because the next line indexes the first problem and must not run on an empty
    // list.
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].line, 3);
    // Text before the unclosed bracket is still shown, but the display stops there, so row 4 stays
    // blank.
    EXPECT_EQ(Span(c, 3, 1, 4), "bad ");
    EXPECT_EQ(RowText(c, 4), std::string(80, ' '));
    // The chained file's name runs to the end of its line and is reported without the CR LF.
    Show("a[display]misc\\filechek\r\nb", &result);
    EXPECT_EQ(result.chainedFile, "misc\\filechek");
}

TEST(Check, EveryBulletinTallowmireWritesIsClean) {
    TempDir dir;
    WriteFile(dir.File("h.mec"), "[cls]\r\n");
    // 15 colours, 4 border styles, with and without a title: 120 bulletins, each written over the
    // last in the same b.mec.
    for (int colour = 1; colour <= 15; ++colour)
        for (int style = 1; style <= 4; ++style)
            for (const bool titled : {false, true}) {
                // A new session each time keeps options and unread answers from leaking into the
                // next combination.
                Session session;
                BulletinOptions& o = session.options;
                o.outputPath = dir.File("b.mec");
                o.hasTitle = titled;
                o.title = titled ? "A Title" : "";
                o.textColour = o.lineColour = colour;
                // Colours count from 1 and the table from 0, so colour 1 takes entry 0.
                o.textColourToken = o.lineColourToken = ColourTokenTable[colour - 1].token;
                const BorderStrings b = BorderStyle(style, titled);
                o.borderTop = b.top;
                o.borderSide = b.side;
                o.borderBottom = b.bottom;
                o.titleBoxTop = b.titleBoxTop;
                o.pausePlacement = "A";
                o.pauseSeconds = 3;
                o.extraMeccaLine = "[display]misc\\filechek";
                session.config.headerFilePath = dir.File("h.mec");
                Answer(session.console, "Some text, with a comma; and a semicolon.");
                // The q ends the text entry; without it the script would run out and WriteBulletin
                // would throw ScriptEnded.
                Answer(session.console, "q");
                WriteBulletin(session);
                MeccaRun run;
                const CompiledDisplay compiled = CompileMeccaFile(run, dir.File("b.mec"));
                // The streamed message is evaluated only when the check fails, so at(0) is not
                // reached with an empty list.
                EXPECT_TRUE(compiled.messages.empty()) << colour << " " << style << " " << titled << ": "
                                                       << FormatMessage(compiled.messages.at(0));
            }
}

TEST(Preview, WrittenBulletinMatchesTheBodyEntryFrame) {
    TempDir dir;
    WriteFile(dir.File("h.mec"), "");
    // An ordinary line, an empty one and one of 75 characters, which exactly fills columns 3 to 77
    // between the borders.
    const std::vector<std::string> lines = {"First line", "", std::string(75, 'W')};
    // Gives both sessions the same options and typed lines, so their screens can be compared. It
    // leaves out the closing q, which decides whether a session stops in the entry screen or
    // finishes.
    const auto prepare = [&](Session& session) {
        BulletinOptions& o = session.options;
        o.outputPath = dir.File("b.mec");
        o.title = "Preview";
        o.textColour = 7;
        o.textColourToken = ColourTokenTable[6].token;
        o.lineColour = 8;
        o.lineColourToken = ColourTokenTable[7].token;
        const BorderStrings b = BorderStyle(2, true);
        o.borderTop = b.top;
        o.borderSide = b.side;
        o.borderBottom = b.bottom;
        o.titleBoxTop = b.titleBoxTop;
        session.config.headerFilePath = dir.File("h.mec");
        // The Unix command true does nothing and succeeds, so no real compiler is needed.
        session.config.compilerCommand = "true";
        for (const std::string& line : lines) Answer(session.console, line);
    };
    Session typing;
    prepare(typing);
    // With no answer left after the third line, the exception freezes the console on the entry
    // screen, which is what the comparison needs.
    EXPECT_THROW(WriteBulletin(typing), ScriptEnded);  // the entry screen after three lines
    const Console& entry = typing.console;
    Session finished;
    prepare(finished);
    Answer(finished.console, "q");
    WriteBulletin(finished);
    const Console shown = Show(ReadFile(dir.File("b.mec")));

    // The file lays the frame out two rows higher than the entry screen (the
    // credit line takes row 1, the entry screen starts its frame on row 4),
    // and the bottom border follows the last line.
    for (int row = 4; row <= 6; ++row) {
        EXPECT_EQ(Span(shown, row - 2, 1, 79), Span(entry, row, 1, 79)) << row;
        for (int column = 1; column <= 79; ++column) {
            // A blank shows no foreground, so its colour may differ without any visible
            // difference.
            if (CellAt(entry, row, column).ch != ' ') {
                EXPECT_EQ(CellAt(shown, row - 2, column).fg, CellAt(entry, row, column).fg) << row << "," << column;
            }
        }
    }
    // Body lines are on rows 7 to 9 of the entry screen and 5 to 7 of the shown file. Column 3 has
    // the text colour, column 1 the border's.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Span(shown, 5 + i, 3, 77), Span(entry, 7 + i, 3, 77));
        EXPECT_EQ(CellAt(shown, 5 + i, 3).fg, 7);
        EXPECT_EQ(CellAt(shown, 5 + i, 1).fg, 8);
    }
    // The entry screen keeps its bottom border on row 25; in the file it comes right after three
    // body lines, on row 8.
    EXPECT_EQ(Span(shown, 8, 1, 79), Span(entry, 25, 1, 79));
    EXPECT_EQ(CellAt(shown, 8, 1).fg, CellAt(entry, 25, 1).fg);
}
