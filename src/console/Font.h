// The 8x14 code-page-437 bitmap font, converted from a packaged font at build
// time: 256 glyphs of 14 rows, one byte a row, most significant bit on the left.
#pragma once
#include <cstdint>

extern const uint8_t Font8x14[256][14];
