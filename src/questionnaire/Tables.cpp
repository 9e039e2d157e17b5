#include "questionnaire/Tables.h"

#include "mecca/SourceWords.h"

// Each colour's token is its name in the MECCA word table: 7 is "gray" and
// 8 "darkgray" there (the compiler takes "lightgray" as dark grey too).
const std::array<ColourEntry, 15> ColourTokenTable = [] {
    static const char* const kMenuLines[15] = {
        "  1 - Dark Blue",   "  2 - Dark Green",  "  3 - Dark Cyan",     "  4 - Dark Red", "  5 - Dark Magenta",
        "  6 - Brown",       "  7 - Light Gray",  "  8 - Dark Gray",     "  9 - Light Blue", " 10 - Light Green",
        " 11 - Light Cyan",  " 12 - Light Red",   " 13 - Light Magenta", " 14 - Yellow",   " 15 - Bright White",
    };
    std::array<ColourEntry, 15> table;
    for (int n = 1; n <= 15; ++n) table[n - 1] = {n, kMenuLines[n - 1], "[" + std::string(ColourName(n)) + "]"};
    return table;
}();

namespace {

// The code-page-437 pieces of one frame style.
struct BorderParts {
    char topLeft, topRight, bottomLeft, bottomRight, horizontal, side, junction;
};

constexpr BorderParts kStyles[4] = {
    {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3', '\xCF'},  // double across, single down
    {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA', '\xD0'},  // single across, double down
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA', '\xCA'},  // double lines
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3', '\xC1'},  // single lines
};

std::string Run(char ch, int n) { return std::string(size_t(n), ch); }

}  // namespace

BorderStrings BorderStyle(int style, bool titled) {
    const BorderParts& p = kStyles[style - 1];
    BorderStrings b;
    b.side = std::string(1, p.side);
    b.bottom = p.bottomLeft + Run(p.horizontal, 77) + p.bottomRight;
    if (titled) {
        // Junctions in columns 8 and 72 meet the sides of the title box.
        b.top = p.topLeft + Run(p.horizontal, 6) + p.junction + Run(p.horizontal, 63) + p.junction +
                Run(p.horizontal, 6) + p.topRight;
        b.titleBoxTop = Run(' ', 7) + p.topLeft + Run(p.horizontal, 63) + p.topRight;
    } else {
        b.top = p.topLeft + Run(p.horizontal, 77) + p.topRight;
    }
    return b;
}

std::string BorderSample(int style) {
    const BorderParts& p = kStyles[style - 1];
    return " " + std::to_string(style) + " - " + p.topLeft + Run(p.horizontal, 58) + p.topRight;
}
