/*
 * Checks the font table, the title screen and the dissolve by reading single pixels back from a
 * Console held in memory. Each test builds its own Console, draws on it, and scripts the keys and
 * clock readings the code under test will consume. Text is checked by comparing whole character
 * cells with the font, so those checks rely on the glyph table being right. The dissolve tests
 * cover its end conditions, the region it may touch, and the random source and block copy it can
 * be built from.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/Failure.h"
#include "console/Font.h"
#include "title/TitleScreen.h"
#include "support/TestSupport.h"

namespace {

// True when the cell shows exactly the glyph of ch in colour on black.
bool CellShows(Console& c, int row, int column, uint8_t ch, int colour) {
    // Rows and columns count from 1, pixels from 0: row 8, column 30 starts at x 232, y 98. The
    // top bit of a glyph byte is the leftmost pixel. Background pixels must be 0 too, so leftovers
    // under a character fail the check.
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) {
            const int want = (Font8x14[ch][y] & (0x80 >> x)) ? colour : 0;
            if (PixelAt(c, (column - 1) * 8 + x, (row - 1) * 14 + y) != want) return false;
        }
    return true;
}

bool RowsBlack(Console& c, int firstRow, int lastRow) {
    // Both rows are included: rows 1 to 7 cover y 0 to 97.
    for (int y = (firstRow - 1) * 14; y < lastRow * 14; ++y)
        for (int x = 0; x < kPixelWidth; ++x)
            if (PixelAt(c, x, y) != 0) return false;
    return true;
}

}  // namespace

TEST(Font, AllGlyphsArePresent) {
    int blank = 0;
    for (int ch = 0; ch < 256; ++ch) {
        bool empty = true;
        for (int y = 0; y < 14; ++y) empty = empty && Font8x14[ch][y] == 0;
        blank += empty;
    }
    EXPECT_EQ(blank, 3);  // NUL, space and the no-break space
    for (int y = 0; y < 14; ++y) EXPECT_EQ(Font8x14[0xDB][y], 0xFF);  // full block fills the cell
    // The explicit length of 14 matters because glyph rows may be zero bytes, which would end a
    // plain C string early.
    EXPECT_NE(std::string((const char*)Font8x14[0xCD], 14), std::string((const char*)Font8x14[0xC4], 14));
}

TEST(TitleScreen, PicturesTextsAndBlackRows) {
    Console c;
    DrawTitleScreen(c);
    EXPECT_EQ(c.mode, ScreenMode::Graphics);
    // Picture pixels: a flame's first row and foot, a bolt's tip and its empty last row.
    EXPECT_EQ(PixelAt(c, 221, 100), 4);
    EXPECT_EQ(PixelAt(c, 220, 100), 0);
    EXPECT_EQ(PixelAt(c, 221, 107), 14);
    EXPECT_EQ(PixelAt(c, 356, 108), 4);
    EXPECT_EQ(PixelAt(c, 360, 103), 12);
    EXPECT_EQ(PixelAt(c, 138, 156), 14);
    EXPECT_EQ(PixelAt(c, 134, 164), 14);
    for (int x = 216; x <= 225; ++x) EXPECT_EQ(PixelAt(c, x, 165), 0);
    int coloured = 0;
    // The excluded rectangle, x 232 to 351 and y 98 to 111, is row 8, columns 30 to 44, so that
    // line of text does not count as picture.
    for (int y = 100; y <= 165; ++y)
        for (int x = 132; x <= 365; ++x) coloured += PixelAt(c, x, y) != 0 && (y < 98 || y > 111 || x < 232 || x > 351);
    EXPECT_GT(coloured, 150);

    EXPECT_TRUE(CellShows(c, 8, 30, 'T', 15));
    EXPECT_TRUE(CellShows(c, 8, 44, '1', 15));
    EXPECT_TRUE(CellShows(c, 9, 26, 'b', 11));
    EXPECT_TRUE(CellShows(c, 11, 15, 'T', 9));
    EXPECT_TRUE(CellShows(c, 12, 19, 'Z', 9));
    EXPECT_TRUE(CellShows(c, 12, 40, 'F', 9));
    EXPECT_TRUE(RowsBlack(c, 1, 7));
    EXPECT_TRUE(RowsBlack(c, 10, 10));
    EXPECT_TRUE(RowsBlack(c, 13, 25));
}

TEST(TitleScreen, PromptOnRow18AndAnyKeyContinues) {
    Console c;
    DrawTitleScreen(c);
    // An extended key counts as any key, and one key is taken: "x" must remain.
    c.keys = {Extended(59), "x"};
    WaitForContinue(c);
    EXPECT_EQ(c.keys.size(), 1u);
    EXPECT_TRUE(CellShows(c, 18, 28, 'P', 9));
    EXPECT_TRUE(CellShows(c, 18, 34, '[', 11));
    EXPECT_TRUE(CellShows(c, 18, 35, 'A', 15));
    EXPECT_TRUE(CellShows(c, 18, 38, ']', 11));
    // With colour 0 the whole cell must be black.
    EXPECT_TRUE(CellShows(c, 18, 39, ' ', 0));
    EXPECT_TRUE(CellShows(c, 18, 40, 't', 9));
    EXPECT_TRUE(RowsBlack(c, 13, 17));
    EXPECT_TRUE(RowsBlack(c, 19, 25));
}

TEST(Dissolve, KeyAlreadyWaitingEndsItBeforeAnythingMoves) {
    Console c;
    DrawTitleScreen(c);
    const std::vector<uint8_t> before = c.pixels;
    RandomSource random;
    c.keys = {"k", "next"};
    // The result is the number of steps done, so 0 means the key was looked at before the first
    // step.
    EXPECT_EQ(RunDissolve(c, random), 0);
    EXPECT_EQ(c.pixels, before);
    EXPECT_EQ(c.keys.size(), 1u);  // the key is consumed, the next one is not
}

TEST(Dissolve, ThreeThousandStepsStayInsideTheMeltingRegion) {
    for (std::vector<float> clock : {std::vector<float>{43200.0f}, std::vector<float>{0.0f, 86399.99f, 12.34f}}) {
        Console c;
        DrawTitleScreen(c);
        // Neighbouring pixels differ in this pattern, so a moved block leaves a trace; on black
        // areas a stray write could go unnoticed.
        for (int x = 0; x < kPixelWidth; ++x)
            for (int y = 0; y < kPixelHeight; ++y) PixelAt(c, x, y) = uint8_t((x * 7 + y * 3) % 16);
        const std::vector<uint8_t> before = c.pixels;
        c.clockScript = clock;
        RandomSource random;
        // With no key queued, the run ends by itself after 3000 steps.
        EXPECT_EQ(RunDissolve(c, random), 3000);
        bool changedInside = false;
        for (int y = 0; y < kPixelHeight; ++y)
            for (int x = 0; x < kPixelWidth; ++x) {
                const bool changed = c.pixels[y * kPixelWidth + x] != before[y * kPixelWidth + x];
                // Pixels that may change have x from 0 to 618 and y from 1 to 288.
                if (x > 618 || y < 1 || y > 288) {
                    ASSERT_FALSE(changed) << x << "," << y;
                }
                changedInside = changedInside || changed;
            }
        EXPECT_TRUE(changedInside);
    }
}

TEST(Dissolve, OneClockTickStillSpreadsTheSquares) {
    Console c;
    DrawTitleScreen(c);
    c.clockScript = {1000.0f};  // every reseed reads the same value
    RandomSource random;
    std::set<std::pair<int, int>> places;
    for (int step = 0; step < 256; ++step) {
        // A reseed that depended on the clock value alone would give the same x and y at each
        // step, leaving one place in the set instead of more than 100.
        ReseedFromClock(c, random);
        const int x = int(NextFraction(random) * 571);
        ReseedFromClock(c, random);
        const int y = int(NextFraction(random) * 240);
        places.insert({x, y});
        EXPECT_LE(x, 570);
        EXPECT_LE(y, 239);
    }
    EXPECT_GT(places.size(), 100u);
}

TEST(Dissolve, GeneratorVisitsEveryState) {
    RandomSource random{0};
    // One flag for each 24-bit seed. No seed may repeat in 2^24 draws, and the last draw must
    // return to the starting 0, so the generator has its full period.
    std::vector<bool> seen(1 << 24);
    for (int i = 0; i < (1 << 24); ++i) {
        NextFraction(random);
        ASSERT_FALSE(seen[random.seed]) << i;
        seen[random.seed] = true;
    }
    EXPECT_EQ(random.seed, 0u);
}

TEST(Dissolve, CaptureAndPutAreAPlainCopy) {
    Console c;
    // Colours 1 to 9 fill a 3 by 3 square row by row; the middle one, at 11,21, is 5.
    for (int i = 0; i < 9; ++i) SetPixel(c, 10 + i % 3, 20 + i / 3, i + 1);
    BlockImage image;
    CaptureBlock(c, 12, 22, 10, 20, image);  // corners in any order
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.pixels[0], 1);
    EXPECT_EQ(image.pixels[8], 9);
    // The 15 placed here must be replaced by 5. Combining the two by exclusive or would give 10.
    SetPixel(c, 101, 101, 15);
    PutBlock(c, 100, 100, image);
    EXPECT_EQ(PixelAt(c, 101, 101), 5);
    // Three pixels from x 638 reach x 640, past the right edge. A block that does not fit is
    // refused, whereas a single pixel off the screen is ignored.
    EXPECT_THROW(PutBlock(c, 638, 100, image), RunFailure);
    SetPixel(c, 700, -3, 4);  // off the screen: ignored
}
