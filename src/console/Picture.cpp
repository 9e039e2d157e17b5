/*
 * Turns either screen mode into one colour number per pixel: graphics pixels are copied as they
 * are, while text cells are drawn glyph by glyph without changing the console.
 */
#include "console/Picture.h"

#include "console/Font.h"

const uint8_t Palette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

std::vector<uint8_t> ScreenPicture(const Console& console) {
    if (console.mode == ScreenMode::Graphics) return console.pixels;
    std::vector<uint8_t> picture(kPixelWidth * kPixelHeight);
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            const Cell& cell = CellAt(console, row, column);
            // Masking keeps the result within the palette: foreground 30 becomes 14, and
            // background 12 becomes 4.
            const uint8_t fg = cell.fg & 15, bg = cell.bg & 7;  // blinking shown steady
            for (int y = 0; y < kCellHeight; ++y)
                for (int x = 0; x < kCellWidth; ++x)
                    picture[((row - 1) * kCellHeight + y) * kPixelWidth + (column - 1) * kCellWidth + x] =
                        (Font8x14[cell.ch][y] & (0x80 >> x)) ? fg : bg;
        }
    return picture;
}
