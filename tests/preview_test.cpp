#include <gtest/gtest.h>

#include "bulletin/BulletinFile.h"
#include "bulletin/WriteBulletin.h"
#include "console/Failure.h"
#include "preview/MeccaView.h"
#include "questionnaire/Tables.h"
#include "support/TestSupport.h"

namespace {

Console Show(const std::string& source, std::vector<MeccaProblem>* problems = nullptr) {
    Console c;
    const std::vector<MeccaProblem> found = ShowMecca(c, source, false);
    if (problems) *problems = found;
    return c;
}

}  // namespace

TEST(Preview, SnippetsToScreens) {
    const struct {
        const char* name;
        std::string source;
        std::string row1;
        int colourOfFirst;
        int backgroundOfFirst;
    } cases[] = {
        {"plain text", "Hello", "Hello", 7, 0},
        {"colour token", "[yellow]Hi", "Hi", 14, 0},
        {"gray is light grey", "[gray]x", "x", 7, 0},
        {"grey spelling", "[grey]x", "x", 7, 0},
        {"lightgray is dark grey", "[lightgray]x", "x", 8, 0},
        {"lightgrey spelling", "[lightgrey]x", "x", 8, 0},
        {"darkgray", "[darkgray]x", "x", 8, 0},
        {"darkgrey", "[darkgrey]x", "x", 8, 0},
        {"foreground on background", "[yellow on blue]x", "x", 14, 1},
        {"bright background is shown dark", "[white on lightred]x", "x", 15, 4},
        {"case does not matter", "[LightCyan]x", "x", 11, 0},
        {"blink", "[red blink]x", "x", 20, 0},
        {"several tokens in one bracket", "[blue][white pause]x", "x", 15, 0},
        {"literal bracket", "[[x]", "[x]", 7, 0},
        {"raw bytes", "[201][205 187]", "\xC9\xCD\xBB", 7, 0},
        {"comment ends at the first ]", "[comment anything [at] all]ok", " all]ok", 7, 0},
        {"unknown token", "[display]misc", "<display>misc", 13, 0},
        {"CP437 bytes pass", "\xC9\xCD", "\xC9\xCD", 7, 0},
        {"CR is ignored", "a\rb", "ab", 7, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const Console c = Show(t.source);
        EXPECT_EQ(RowText(c, 1).substr(0, t.row1.size()), t.row1);
        EXPECT_EQ(CellAt(c, 1, 1).fg, t.colourOfFirst);
        EXPECT_EQ(CellAt(c, 1, 1).bg, t.backgroundOfFirst);
    }
}

TEST(Preview, LinesClearAndEnter) {
    Console c = Show("one\r\ntwo\nthree");
    EXPECT_EQ(Span(c, 1, 1, 3), "one");
    EXPECT_EQ(Span(c, 2, 1, 3), "two");
    EXPECT_EQ(Span(c, 3, 1, 5), "three");
    c = Show("gone\n[cls]kept");
    EXPECT_EQ(Span(c, 1, 1, 4), "kept");
    c = Show("  [enter]");
    EXPECT_EQ(Span(c, 1, 3, 2 + int(kPressEnterPrompt.size())), kPressEnterPrompt);
    // On a terminal [enter] waits for Enter, then the prompt goes.
    Console live;
    live.keys = {"x", Extended(72), "\r"};
    EXPECT_TRUE(ShowMecca(live, "[enter]after", true).empty());
    EXPECT_TRUE(live.keys.empty());
    EXPECT_EQ(RowText(live, 1).substr(0, 23), "after" + std::string(18, ' '));
}

TEST(Preview, UnclosedBracketIsReportedWithItsLine) {
    std::vector<MeccaProblem> problems;
    const Console c = Show("fine\n[yellow]ok\nbad [white\nnever", &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 3);
    EXPECT_EQ(Span(c, 3, 1, 4), "bad ");
    EXPECT_EQ(RowText(c, 4), std::string(80, ' '));
}

TEST(Preview, WrittenBulletinMatchesTheBodyEntryFrame) {
    TempDir dir;
    WriteFile(dir.File("h.mec"), "");
    const std::vector<std::string> lines = {"First line", "", std::string(75, 'W')};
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
        session.config.compilerCommand = "true";
        for (const std::string& line : lines) Answer(session.console, line);
    };
    Session typing;
    prepare(typing);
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
            if (CellAt(entry, row, column).ch != ' ') {
                EXPECT_EQ(CellAt(shown, row - 2, column).fg, CellAt(entry, row, column).fg) << row << "," << column;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Span(shown, 5 + i, 3, 77), Span(entry, 7 + i, 3, 77));
        EXPECT_EQ(CellAt(shown, 5 + i, 3).fg, 7);
        EXPECT_EQ(CellAt(shown, 5 + i, 1).fg, 8);
    }
    EXPECT_EQ(Span(shown, 8, 1, 79), Span(entry, 25, 1, 79));
    EXPECT_EQ(CellAt(shown, 8, 1).fg, CellAt(entry, 25, 1).fg);
}
