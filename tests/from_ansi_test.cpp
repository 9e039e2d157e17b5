// ANSI art into MECCA: the source compiles clean, and played to the sample
// caller it shows exactly what the raw art shows, cell for cell.
#include <gtest/gtest.h>

#include <random>

#include "board/DisplayFiles.h"
#include "board/Player.h"
#include "mecca/Compiler.h"
#include "convert/FromAnsi.h"
#include "support/TestSupport.h"

namespace {

// The screen a file leaves, and where the board's More prompts fell on the
// way: the bytes sent before each.
struct Shown {
    Console console;
    std::vector<size_t> prompts;
};

Shown Played(const std::string& path) {
    DisplayFile file;
    const FileResult loaded = LoadDisplayFile(path, file);
    EXPECT_TRUE(loaded.Done()) << loaded.why;
    for (const MeccaMessage& m : file.compiled.messages) ADD_FAILURE() << FormatMessage(m);
    Shown shown;
    BoardOptions options;
    options.keepSent = true;
    ParseMoment("2026-12-22 13:45:07", options.caller.now);
    const PlayResult result = PlayDisplay(shown.console, file, options);
    // The prompts counted by the glyphs sent before them, so that codes
    // the source spends otherwise do not count.
    size_t glyphs = 0;
    for (size_t at = 0; at < result.sent.size(); ++at) {
        if (result.sent.compare(at, 6, "More [") == 0) shown.prompts.push_back(glyphs);
        if (uint8_t(result.sent[at]) >= 0x20 && result.sent[at] != 0x7f) ++glyphs;
    }
    return shown;
}

// What the caller sees of the raw art and of its source, cell for cell: the
// character and background of every cell, the foreground and blink of every
// cell that shows a character.
ConvertedArt ConvertAndCompare(const std::string& art) {
    TempDir dir;
    WriteFile(dir.File("art.ans"), art);
    ConvertedArt converted = ConvertAnsi(art);
    WriteFile(dir.File("art.mec"), converted.source);
    EXPECT_LT(LongestRunWritten(converted.source), 256u) << "the board's compiler would write this run's count wrong";
    const Shown rawShown = Played(dir.File("art.ans")), sourceShown = Played(dir.File("art.mec"));
    EXPECT_EQ(rawShown.prompts.size(), sourceShown.prompts.size()) << "More prompts fall elsewhere";
    const Console &raw = rawShown.console, &source = sourceShown.console;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const Cell& a = CellAt(raw, row, column);
            const Cell& b = CellAt(source, row, column);
            if (a.ch != b.ch || a.bg % 8 != b.bg % 8 || (a.ch != ' ' && a.fg != b.fg)) {
                ADD_FAILURE() << "row " << row << ", column " << column << ": raw '" << a.ch << "' " << int(a.fg) << "/"
                              << int(a.bg) << ", source '" << b.ch << "' " << int(b.fg) << "/" << int(b.bg)
                              << "\nsource: " << converted.source;
                return converted;
            }
        }
    return converted;
}

std::string Sauce(int width, int comments, bool ice) {
    std::string record = "SAUCE00" + std::string(35, ' ') + std::string(20, ' ') + std::string(20, ' ') + "20261225";
    record += std::string(4, '\0');
    record += char(1);  // character
    record += char(1);  // ANSI
    record += char(width & 0xFF);
    record += char(width >> 8);
    record += std::string(6, '\0');
    record += char(comments);
    record += char(ice ? 1 : 0);
    record += std::string(22, '\0');
    return record;
}

}  // namespace

TEST(FromAnsi, ArtShowsAsTheRawFileShows) {
    const struct {
        const char* name;
        std::string art;
    } cases[] = {
        {"drawn top to bottom", "\x1b[0;1;33mHello \x1b[44mWorld\x1b[0m\r\n\x1b[31mred [x] \x1b[1;5;37;41mX\x1b[0m\r\nplain"},
        {"drawn with cursor moves and saved positions",
         "\x1b[2J\x1b[5;10HA\x1b[s\x1b[1;1H\x1b[32mB\x1b[uC\x1b[3CD\x1b[10;70H\x1b[45m  \x1b[2AE\x1b[0m"},
        {"a row of exactly 80 columns, then CR LF", std::string(40, '=') + std::string(40, '\xc4') + "\r\nnext\r\n"},
        {"rows joined by the wrap", std::string(200, ' ') + std::string(200, '\xdb') + "end"},
        {"a clear screen in a colour", "\x1b[44m\x1b[2J\x1b[33mon blue\x1b[0m"},
        {"tabs, a BS and bare LFs", "a\tb\tc\x08X\ndone\n"},
        {"a form feed clears in cyan", "old text\x0cnew"},
        {"erase to the end of the line", "\x1b[41mabc\x1b[K\x1b[0m\r\nnext"},
        // A blank at column 81 wraps onto the next row, which then ends.
        {"a blank wrapped past column 80, then CR LF", "\x1b[1;80HA \r\nX"},
        {"80 letters and a blank", std::string(80, 'A') + " \r\nX"},
        {"two blanks after 79 letters", std::string(79, 'A') + "  \r\nX"},
        {"a wrapped blank in a colour", "\x1b[1;80HA\x1b[44m \x1b[0m\r\nX"},
        {"a wrapped blank, then a cursor move down", "\x1b[1;80HA \x1b[BX"},
        // Rows joined by the wrap stay runs a count byte holds, and the board's
        // More prompts fall where they fall in the raw art.
        {"320 blocks, four rows joined by the wrap", std::string(320, '\xdb')},
        {"40 rows joined by the wrap", [] {
             std::string art;
             for (int i = 0; i < 40 * 80; ++i) art += char('a' + i % 23);
             return art;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConvertAndCompare(c.art);
    }
}

// Art of 60 rows scrolls past the caller's 25, More prompts and all, as the
// raw file does.
TEST(FromAnsi, ArtTallerThanTheScreen) {
    std::string art;
    for (int row = 1; row <= 60; ++row)
        art += "\x1b[" + std::to_string(31 + row % 7) + "mrow " + std::to_string(row) + "\x1b[4" + std::to_string(row % 8) +
               "m  \x1b[0m\r\n";
    ConvertAndCompare(art);
}

// The SAUCE record and its comments are not shown; its width and iCE flag
// are said; the source clears where the art clears.
TEST(FromAnsi, SauceAndWarnings) {
    const std::string art = "\x1b[2J\x1b[5;37;44mice\x1b[0m\r\n";
    const std::string file = art + "\x1a" + "COMNT" + std::string(64, 'c') + Sauce(160, 1, true);
    const ConvertedArt converted = ConvertAndCompare(file);
    EXPECT_EQ(converted.source.rfind("[cls]", 0), 0u) << converted.source;
    EXPECT_EQ(converted.source.find("SAUCE"), std::string::npos);
    EXPECT_EQ(converted.source.find("ccc"), std::string::npos);
    ASSERT_EQ(converted.warnings.size(), 2u);
    EXPECT_NE(converted.warnings[0].find("160 columns wide"), std::string::npos);
    EXPECT_NE(converted.warnings[1].find("iCE"), std::string::npos);
    // Worked out by hand: a colour word only where the colour changes.
    EXPECT_EQ(ConvertAnsi("\x1b[1;31mAB\x1b[44mC[\x1b[0m  \r\n").source, "[lightred]AB[lightred on blue]C[[\r\n");
}

// Random art of the sequences art files use, drawn downwards (as the board's
// More prompts count it; art that moves the cursor up or to a row of its
// own gets its More prompts elsewhere on the board than in any source).
TEST(FromAnsi, RandomArtShowsAsTheRawFileShows) {
    std::mt19937 random(25122026);
    const char* pieces[] = {"\x1b[0m", "\x1b[1m", "\x1b[5m", "\x1b[31m", "\x1b[44m", "\x1b[1;33;42m", "\x1b[2J", "\x1b[K",
                            "\x1b[3C", "\x1b[B", "\x1b[10D", "\r\n", "\r", "\n", "\t", "text", "[",
                            "\xdb\xdb\xdb\xdb\xdb", "  ", "\xc4", "\x1b[0J", "\x1b[1K", "\x08", "\x1b[22m",
                            "\x1b[2K", "\x0c",
                            // bytes the board's output stage reads itself: DEL, AVATAR codes, runs, VT, ^A
                            "\x7f", "\x16\x01\x1e", "\x16\x07", "\x16\x0c\x1e\x02\x05", "\x19x\x05", "\x0b",
                            "\x01",
                            // blanks at the wrap column
                            "\x1b[1;80HA ", "\x1b[12;79H  ", "\x1b[40m "};
    for (int n = 0; n < 1000; ++n) {
        std::string art;
        for (int i = int(random() % 60); i > 0; --i) art += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(::testing::PrintToString(art));
        ConvertAndCompare(art);
        if (HasFailure()) break;
    }
}

// What an ANSI editor saves, full width with no line ends: a source of
// lines near a hundred characters, showing what the art shows; a blank
// takes the colour of the character beside it (only its background shows).
TEST(FromAnsi, LinesAPersonCanEdit) {
    std::mt19937 random(3012027);
    std::string art;
    for (int cell = 0; cell < 24 * 80; ++cell)
        art += "\x1b[" + std::to_string(30 + random() % 8) + ";" + std::to_string(40 + random() % 8) + "m" +
               "AB \xdb\xb0"[random() % 5];
    const ConvertedArt converted = ConvertAndCompare(art);
    size_t longest = 0;
    for (size_t start = 0; start < converted.source.size();) {
        const size_t end = std::min(converted.source.find("\r\n", start), converted.source.size());
        longest = std::max(longest, end - start);
        start = end + 2;
    }
    EXPECT_LE(longest, 100u) << converted.source;
    EXPECT_EQ(ConvertAnsi("\x1b[1;33;44m Hello \x1b[0m\r\n").source, "[yellow on blue] Hello \r\n");
}
