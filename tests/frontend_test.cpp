// The pure parts of the terminal front-end: key mapping, cell pictures,
// the terminal's answers.
#include <gtest/gtest.h>

#include <curses.h>

#include "console/ScreenHelpers.h"
#include "support/TestSupport.h"
#include "terminal/CellArt.h"
#include "terminal/Graphics.h"
#include "terminal/Keys.h"

TEST(Keys, ConsoleKeysFromTerminalKeys) {
    const struct {
        unsigned value;
        bool keyCode;
        std::string key;
    } cases[] = {
        {'a', false, "a"},          {'~', false, "~"},          {'\r', false, "\r"},       {'\n', false, "\r"},
        {KEY_ENTER, true, "\r"},    {127, false, "\b"},         {8, false, "\b"},          {KEY_BACKSPACE, true, "\b"},
        {27, false, "\x1b"},        {9, false, "\t"},           {KEY_F(1), true, Extended(59)}, {KEY_F(10), true, Extended(68)},
        {KEY_F(11), true, Extended(133)}, {KEY_F(12), true, Extended(134)}, {KEY_UP, true, Extended(72)},
        {KEY_DOWN, true, Extended(80)}, {KEY_LEFT, true, Extended(75)}, {KEY_RIGHT, true, Extended(77)},
        {KEY_HOME, true, Extended(71)}, {KEY_END, true, Extended(79)}, {KEY_PPAGE, true, Extended(73)},
        {KEY_NPAGE, true, Extended(81)}, {KEY_IC, true, Extended(82)}, {KEY_DC, true, Extended(83)},
        {KEY_F(20), true, Extended(0)}, {0xE9, false, "\x82"},      {0x2554, false, "\xC9"},   {0x4E2D, false, Extended(0)},
        {KEY_RESIZE, true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ConsoleKey(c.value, c.keyCode), c.key) << c.value;
}

TEST(CellArt, GlyphCellsReadAsTextAndOthersAsBlocks) {
    Console c;
    EnterGraphicsScreen(c);
    SetColours(c, 11);
    MoveCursor(c, 3, 5);
    PrintLine(c, "A=");
    EXPECT_EQ(LookOfCell(c, 3, 5), (CellLook{U'A', 11, 0}));
    EXPECT_EQ(LookOfCell(c, 3, 6), (CellLook{U'=', 11, 0}));
    EXPECT_EQ(LookOfCell(c, 3, 7).ch, U' ');
    // The top half of a cell in red: an upper half block.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(c, 80 + x, 140 + y, 4);
    EXPECT_EQ(LookOfCell(c, 11, 11), (CellLook{U'▀', 4, 0}));
    // Two colours and no black: blocks in both.
    for (int y = 7; y < 14; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(c, 80 + x, 140 + y, 14);
    const CellLook two = LookOfCell(c, 11, 11);
    EXPECT_TRUE((two == CellLook{U'▀', 4, 14}) || (two == CellLook{U'▄', 14, 4}));
}

TEST(Graphics, AnswersAreTakenOutOfTypedKeys) {
    EXPECT_EQ(WithoutAnswers("\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c"), "");
    EXPECT_EQ(WithoutAnswers("x\x1b[?1;2cy"), "xy");
    EXPECT_EQ(WithoutAnswers("ab"), "ab");
}

TEST(Graphics, ScalingKeepsTheCellGrid) {
    std::vector<uint8_t> picture(kPixelWidth * kPixelHeight, 0);
    picture[14 * kPixelWidth + 8] = 9;  // top-left pixel of cell row 2, column 2
    const IndexedImage same = CutAndScale(picture, 8, 14, 15, 27, 8, 14);
    EXPECT_EQ(same.width, 8);
    EXPECT_EQ(same.height, 14);
    EXPECT_EQ(same.pixels[0], 9);
    const IndexedImage doubled = CutAndScale(picture, 8, 14, 15, 27, 16, 28);
    EXPECT_EQ(doubled.width, 16);
    EXPECT_EQ(doubled.height, 28);
    EXPECT_EQ(doubled.pixels[0], 9);
    EXPECT_EQ(doubled.pixels[1], 9);
    EXPECT_EQ(doubled.pixels[16], 9);
    EXPECT_EQ(doubled.pixels[2], 0);
    const std::string sixel = SixelSequence(same);
    EXPECT_EQ(sixel.substr(0, 3), "\x1bPq");
    EXPECT_NE(sixel.find("\"1;1;8;14"), std::string::npos);
    const std::string kitty = KittySequence(same, 1, 1, 7);
    EXPECT_NE(kitty.find("a=T"), std::string::npos);
    EXPECT_NE(kitty.find("s=8,v=14,c=1,r=1"), std::string::npos);
}
