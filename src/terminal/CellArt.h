// Showing an 8x14 pixel cell of the graphics screen as one character.
#pragma once
#include <cstdint>

#include "console/Console.h"

struct CellLook {
    char32_t ch;  // Unicode character to show
    uint8_t fg, bg;
    bool operator==(const CellLook&) const = default;
};

// A cell that is exactly one glyph in one colour on black becomes that glyph;
// any other cell becomes the quadrant block closest to its pixels.
CellLook LookOfCell(const Console& console, int row, int column);
