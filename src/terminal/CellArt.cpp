#include "terminal/CellArt.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "base/Cp437.h"
#include "console/Font.h"

namespace {

// Glyph bitmaps to CP437 codes; where glyphs look alike the lowest code wins.
const std::unordered_map<std::string, uint8_t>& GlyphIndex() {
    static const std::unordered_map<std::string, uint8_t> index = [] {
        std::unordered_map<std::string, uint8_t> map;
        for (int code = 255; code >= 1; --code) map[std::string((const char*)Font8x14[code], 14)] = uint8_t(code);
        return map;
    }();
    return index;
}

// Quadrant characters by bit: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
constexpr char32_t kQuadrants[16] = {U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛',
                                     U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█'};

}  // namespace

CellLook LookOfCell(const Console& console, int row, int column) {
    const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
    std::array<int, 16> counts{};
    std::string bitmap(kCellHeight, '\0');
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) {
            const uint8_t p = console.pixels[(y0 + y) * kPixelWidth + x0 + x] & 15;
            ++counts[p];
            if (p) bitmap[y] = char(bitmap[y] | (0x80 >> x));
        }
    int first = 0, second = -1;  // most and second most common colours
    for (int c = 0; c < 16; ++c) {
        if (counts[c] > counts[first]) first = c;
    }
    if (counts[first] == kCellWidth * kCellHeight) return {U' ', 0, uint8_t(first)};
    for (int c = 0; c < 16; ++c)
        if (c != first && (second < 0 || counts[c] > counts[second])) second = c;
    const int inks = 16 - int(std::count(counts.begin(), counts.end(), 0));
    if (inks == 2 && counts[0] > 0) {
        const uint8_t ink = uint8_t(first == 0 ? second : first);
        const auto& index = GlyphIndex();
        if (auto it = index.find(bitmap); it != index.end()) return {Cp437ToUnicode[it->second], ink, 0};
    }
    // Blocks: a quadrant is on when most of its pixels are not the background.
    const int ink = first == 0 ? second : first;
    const int back = ink == first ? second : first;
    int bits = 0;
    for (int q = 0; q < 4; ++q) {
        const int qx = (q & 1) * 4, qy = (q >> 1) * 7;
        int on = 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 4; ++x)
                on += (console.pixels[(y0 + qy + y) * kPixelWidth + x0 + qx + x] & 15) != back;
        if (on * 2 >= 28) bits |= 1 << q;
    }
    if (bits == 0) {
        // Thin detail: show the ink rather than lose it.
        bits = 0;
        for (int q = 0; q < 4; ++q) {
            const int qx = (q & 1) * 4, qy = (q >> 1) * 7;
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 4; ++x)
                    if ((console.pixels[(y0 + qy + y) * kPixelWidth + x0 + qx + x] & 15) == ink) bits |= 1 << q;
        }
    }
    return {kQuadrants[bits], uint8_t(ink), uint8_t(back)};
}
