#include "questionnaire/Tables.h"

// Colours 7 and 8 use the names the MECCA compiler reads as light grey (7) and
// dark grey (8): it takes "lightgray" as dark grey.
const std::array<ColourEntry, 15> ColourTokenTable = {{
    {1, "  1 - Dark Blue", "[blue]"},
    {2, "  2 - Dark Green", "[green]"},
    {3, "  3 - Dark Cyan", "[cyan]"},
    {4, "  4 - Dark Red", "[red]"},
    {5, "  5 - Dark Magenta", "[magenta]"},
    {6, "  6 - Brown", "[brown]"},
    {7, "  7 - Light Gray", "[gray]"},
    {8, "  8 - Dark Gray", "[darkgray]"},
    {9, "  9 - Light Blue", "[lightblue]"},
    {10, " 10 - Light Green", "[lightgreen]"},
    {11, " 11 - Light Cyan", "[lightcyan]"},
    {12, " 12 - Light Red", "[lightred]"},
    {13, " 13 - Light Magenta", "[lightmagenta]"},
    {14, " 14 - Yellow", "[yellow]"},
    {15, " 15 - Bright White", "[white]"},
}};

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
