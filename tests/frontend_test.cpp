#include <algorithm>
// The pure parts of the terminal front-end: key mapping, cell pictures,
// the terminal's answers.
#include <gtest/gtest.h>

#include <curses.h>

#include "console/ScreenHelpers.h"
#include "support/TestSupport.h"
#include "terminal/CellArt.h"
#include "terminal/Graphics.h"
#include "terminal/KeyDecoder.h"
#include "terminal/Screen.h"

namespace {

// Every key decoded from bytes, with no more bytes to come, and what the
// decoder dropped marked as "-".
std::vector<std::string> Decode(std::string bytes, bool utf8 = true) {
    std::vector<std::string> keys;
    while (!bytes.empty()) {
        std::string key;
        const size_t used = DecodeKey(bytes, false, utf8, key);
        if (used == 0) break;
        keys.push_back(key.empty() ? "-" : key);
        bytes.erase(0, used);
    }
    return keys;
}

using Keys = std::vector<std::string>;

}  // namespace

TEST(KeyDecoder, KeysFromTerminalBytes) {
    const struct {
        std::string bytes;
        Keys keys;
    } cases[] = {
        {"a~ ", {"a", "~", " "}},
        {"\r\n\x7f\x08\t", {"\r", "\r", "\b", "\b", "\t"}},
        {"\x1b", {"\x1b"}},
        {"\x1b\x1b", {"\x1b", "\x1b"}},
        {"\x1bOP\x1b[24~\x1b[[A", {Extended(59), Extended(134), Extended(59)}},
        {"\x1b[A\x1bOB\x1b[C\x1b[D", {Extended(72), Extended(80), Extended(77), Extended(75)}},
        {"\x1b[1~\x1b[4~\x1b[H\x1bOF\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {Extended(71), Extended(79), Extended(71), Extended(79), Extended(82), Extended(83), Extended(73), Extended(81)}},
        {"\x1bOM", {"\r"}},
        // Alt combinations: one key that no screen takes, as on a PC.
        {"\x1bx\x1bQ\x1b" "1", {Extended(45), Extended(16), Extended(120)}},
        // Unknown sequences and terminal replies are no keys at all.
        {"\x1b[1;5A\x1b[200~", {"-", "-"}},
        {"\x1b[M !!x", {"-", "x"}},  // a mouse report
        {"\x1b[?1;2c", {"-"}},
        {"\x1b[?62;4;22cx", {"-", "x"}},
        {"\x1b_Gi=31;OK\x1b\\y", {"-", "y"}},
        {"\x1bP>|tmux 3.3a\x1b\\\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b]11;rgb:0/0/0\az", {"-", "-", "-", "z"}},  // late replies
        {"\x1b_x\x1b]", {Extended(0), "x", Extended(0)}},  // Alt-_ and Alt-] are keys
        // UTF-8: characters with a code-page-437 byte, others, and bytes that are no UTF-8.
        {"\xc3\xa9\xe2\x95\x94\xe4\xb8\xad", {"\x82", "\xC9", Extended(0)}},
        {"\xff\x80\x9b", {"-", "-", "-"}},
        {"\xc0\x80", {"-", "-"}},
        {"\xed\xa0\x80", {"-"}},
        {"\xc3" "a", {"-", "a"}},
        {"\xc3", {"-"}},
        {std::string("\0", 1), {Extended(3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << "bytes: " << ::testing::PrintToString(c.bytes);
    // Without UTF-8, bytes above 127 are keys in their own right.
    EXPECT_EQ(Decode("\xe9\xff", false), (Keys{"\xe9", "\xff"}));
}

TEST(KeyDecoder, UnfinishedSequencesWaitForTheirRest) {
    std::string key;
    for (const std::string start : {"\x1b", "\x1b[", "\x1b[2", "\x1bO", "\x1b_", "\x1b_Gi=31", "\xe2\x95"})
        EXPECT_EQ(DecodeKey(start, true, true, key), 0u) << ::testing::PrintToString(start);
    EXPECT_EQ(DecodeKey("\x1b", false, true, key), 1u);
    EXPECT_EQ(key, "\x1b");  // a lone Escape once its time is up
    EXPECT_EQ(DecodeKey("\x1b[2~x", true, true, key), 4u);
    EXPECT_EQ(key, Extended(82));
}

TEST(OmittedRow, TheViewOf24RowsLeavesOutABlankRow) {
    std::array<bool, kRows> blank{};
    blank[2] = blank[3] = blank[20] = blank[24] = true;  // rows 3, 4, 21, 25
    EXPECT_EQ(ChooseOmittedRow(blank, 8, 0), 4);    // the lowest blank row above the cursor
    EXPECT_EQ(ChooseOmittedRow(blank, 8, 21), 21);  // kept while it stays blank
    EXPECT_EQ(ChooseOmittedRow(blank, 2, 0), 25);   // none above: the lowest
    std::array<bool, kRows> full{};
    EXPECT_EQ(ChooseOmittedRow(full, 10, 4), 1);
    EXPECT_EQ(ChooseOmittedRow(full, 1, 0), 25);  // the cursor's row stays visible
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
    // Cells of 9x16: the picture at 1x, centred in the 720x400 of 80x25 cells
    // (40 and 25 pixels of black around it), not stretched.
    const IndexedImage centred = CutAndScale(picture, 40, 28, 47, 41, 9, 16);  // cell column 6, row 3
    ASSERT_EQ(centred.width, 9);
    EXPECT_EQ(centred.pixels[size_t(39 - 32) * 9 + (48 - 45)], 9);  // source (8, 14) at (48, 39)
    EXPECT_EQ(CutAndScale(picture, 0, 0, 7, 13, 9, 16).pixels[0], 0);  // the border is black
    // Smaller cells (xterm's 6x13) average the pixels: a one-pixel stroke in
    // any column of a cell still shows.
    for (int column = 0; column < 8; ++column) {
        std::vector<uint8_t> stroke(kPixelWidth * kPixelHeight, 0);
        for (int y = 0; y < 14; ++y) stroke[size_t(y) * kPixelWidth + column] = 15;
        const IndexedImage small = CutAndScale(stroke, 0, 0, 7, 13, 6, 13);
        ASSERT_EQ(small.width, 6);
        EXPECT_TRUE(std::any_of(small.pixels.begin(), small.pixels.end(), [](uint8_t p) { return p != 0; }))
            << "column " << column;
    }
    const std::string sixel = SixelSequence(same);
    EXPECT_EQ(sixel.substr(0, 3), "\x1bPq");
    EXPECT_NE(sixel.find("\"1;1;8;14"), std::string::npos);
    const std::string kitty = KittySequence(same, 1, 1, 7);
    EXPECT_NE(kitty.find("a=T"), std::string::npos);
    EXPECT_NE(kitty.find("s=8,v=14,c=1,r=1"), std::string::npos);
}

namespace {

// The SGR sequences in bytes, each as its list of parameters.
std::vector<std::vector<int>> SgrSequences(const std::string& bytes) {
    std::vector<std::vector<int>> all;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        const size_t end = bytes.find('m', at);
        if (end == std::string::npos) break;
        std::vector<int> parameters(1, 0);
        for (size_t i = at + 2; i < end; ++i) {
            if (bytes[i] == ';') parameters.push_back(0);
            else parameters.back() = parameters.back() * 10 + (bytes[i] - '0');
        }
        all.push_back(parameters);
    }
    return all;
}

// The Linux console's foreground after SGR: 90-97 set colour and intensity,
// 30-37 set the colour and keep intensity, 1 sets it, 22 and 0 clear it.
int ConsoleForeground(int fg, const std::vector<std::vector<int>>& sequences) {
    static constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (const std::vector<int>& parameters : sequences)
        for (const int p : parameters) {
            if (p == 0) fg = 7;
            else if (p == 1) fg |= 8;
            else if (p == 22) fg &= 7;
            else if (p >= 30 && p <= 37) fg = (fg & 8) | kDos[p - 30];
            else if (p >= 90 && p <= 97) fg = 8 | kDos[p - 90];
        }
    return fg;
}

}  // namespace

// Every colour change from every state, in every colour form, with and
// without blink: no SGR of more than 10 parameters (mlterm drops those).
TEST(Sgr, AtMostTenParametersASequence) {
    for (const ColourForm form : {ColourForm::Palette, ColourForm::Nearest256, ColourForm::Direct})
        for (const bool blink : {false, true})
            for (int from = -1; from < 32; ++from)
                for (int fg = 0; fg < 32; ++fg)
                    for (const int bg : {0, 1, 7}) {
                        screen.colourForm = form;
                        screen.canBlink = blink;
                        screen.sgrFg = from;
                        screen.sgrBg = from < 0 ? -1 : 4;
                        screen.out.clear();
                        SetSgr(fg, bg);
                        for (const std::vector<int>& parameters : SgrSequences(screen.out))
                            ASSERT_LE(parameters.size(), 10u) << screen.out;
                    }
    screen = ScreenState{};
}

// With the terminal's own 16 colours, the bytes sent played through the
// Linux console's intensity rules give every cell the colour asked for.
TEST(Sgr, TheLinuxConsoleShowsDarkAfterBright) {
    screen.colourForm = ColourForm::Palette;
    screen.sgrFg = screen.sgrBg = -1;
    int shown = 7;
    for (int step = 0; step < 2000; ++step) {
        const int fg = (step * 7 + step / 16) % 16;
        screen.out.clear();
        SetSgr(fg, step % 8);
        shown = ConsoleForeground(shown, SgrSequences(screen.out));
        ASSERT_EQ(shown, fg) << "step " << step << ": " << screen.out;
    }
    screen = ScreenState{};
}

// Sixel pictures within the terminal's limit (xterm's default 1000x1000, or
// what XTSMGRAPHICS answered): never larger, at the largest whole scale that
// fits, and shown at all cell sizes measured.
TEST(Graphics, SixelPicturesStayWithinTheTerminalsLimit) {
    const std::vector<uint8_t> picture(size_t(kPixelWidth) * kPixelHeight, 9);
    const struct {
        int cellWidth, cellHeight, maxWidth, maxHeight, scale;
    } cases[] = {
        {8, 14, 1000, 1000, 1},  {12, 24, 1000, 1000, 1}, {14, 28, 1000, 1000, 1}, {16, 32, 1000, 1000, 1},
        {16, 32, 2000, 2000, 2}, {12, 24, 2000, 2000, 1}, {8, 14, 600, 400, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight) + " within " +
                     std::to_string(c.maxWidth) + "x" + std::to_string(c.maxHeight));
        const int scale = PictureScale(c.cellWidth, c.cellHeight, c.maxWidth, c.maxHeight);
        EXPECT_EQ(scale, c.scale);
        if (scale == 0) continue;
        const IndexedImage whole = WholePicture(picture, c.cellWidth, c.cellHeight, scale);
        EXPECT_LE(whole.width, c.maxWidth);
        EXPECT_LE(whole.height, c.maxHeight);
        // The picture's last pixel is there, bottom right: it is shown whole.
        EXPECT_EQ(whole.pixels.back(), 9);
        EXPECT_EQ(whole.width, (kColumns * c.cellWidth - kPixelWidth * scale) / 2 + kPixelWidth * scale);
    }
}
