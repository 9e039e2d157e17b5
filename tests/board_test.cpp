/*
 * Runs WriteBulletin from scripted answers and checks the file it leaves. One test compiles the
 * result for the combinations of colour, border style and title and expects no compiler messages.
 * The other plays the compiled file on a console and compares it with the entry screen the user
 * typed into. Answers have to be queued before WriteBulletin runs, since it takes its body lines
 * from them.
 */
#include <gtest/gtest.h>

#include "bulletin/BulletinFile.h"
#include "bulletin/WriteBulletin.h"
#include "base/Failure.h"
#include "mecca/Compiler.h"
#include "mecca/SourceFiles.h"
#include "board/Player.h"
#include "questionnaire/Tables.h"
#include "support/TestSupport.h"

namespace {

// A MECCA source as the board shows it: compiled, then played.
Console Show(const std::string& source) {
    Console c;
    MeccaRun run;
    const DisplayFile file = DisplayBytes("t.mec", CompileMeccaText(run, "t.mec", source).bytes);
    PlayDisplay(c, file, BoardOptions{});
    return c;
}

}  // namespace

// Covers 15 colours, 4 border styles and both title settings, 120 bulletins in all. The body has a
// comma and a semicolon, and a pause and an extra MECCA line are set, so those parts go through
// the compiler too.
TEST(Check, EveryBulletinTallowmireWritesIsClean) {
    TempDir dir;
    WriteFile(dir.File("h.mec"), "[cls]\r\n");
    for (int colour = 1; colour <= 15; ++colour)
        for (int style = 1; style <= 4; ++style)
            for (const bool titled : {false, true}) {
                Session session;
                BulletinOptions& o = session.options;
                o.outputPath = dir.File("b.mec");
                o.hasTitle = titled;
                o.title = titled ? "A Title" : "";
                o.textColour = o.lineColour = colour;
                // The table counts from 0, so colour 1 takes entry 0.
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
                // The answer "q" ends the text entry; without it the script would run out.
                Answer(session.console, "q");
                WriteBulletin(session);
                MeccaRun run;
                const CompiledDisplay compiled = CompileMeccaFile(run, dir.File("b.mec"));
                // The text after the check is evaluated only when the check fails, so at(0) is not
                // reached with an empty list.
                EXPECT_TRUE(compiled.messages.empty()) << colour << " " << style << " " << titled << ": "
                                                       << FormatMessage(compiled.messages.at(0));
            }
}

TEST(Preview, WrittenBulletinMatchesTheBodyEntryFrame) {
    TempDir dir;
    WriteFile(dir.File("h.mec"), "");
    // A short line, an empty one and one that fills the 75 columns between the borders.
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
    // This session gets no "q", so the exception leaves its console as the entry screen stood
    // after the last line; the second session gets the same answers plus "q" and completes the
    // file.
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
            // The foreground of a blank cell can't be seen, so its colour may differ.
            if (CellAt(entry, row, column).ch != ' ') {
                EXPECT_EQ(CellAt(shown, row - 2, column).fg, CellAt(entry, row, column).fg) << row << "," << column;
            }
        }
    }
    // Body lines keep the same shift of two rows: 7 to 9 on the entry screen are 5 to 7 here.
    // Column 3 has the text colour and column 1 the border colour.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Span(shown, 5 + i, 3, 77), Span(entry, 7 + i, 3, 77));
        EXPECT_EQ(CellAt(shown, 5 + i, 3).fg, 7);
        EXPECT_EQ(CellAt(shown, 5 + i, 1).fg, 8);
    }
    // The entry screen keeps its bottom border on row 25, while in the played file it comes right
    // after the three lines, on row 8.
    EXPECT_EQ(Span(shown, 8, 1, 79), Span(entry, 25, 1, 79));
    EXPECT_EQ(CellAt(shown, 8, 1).fg, CellAt(entry, 25, 1).fg);
}
