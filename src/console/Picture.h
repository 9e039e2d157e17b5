// The console as a 640x350 picture of colour numbers, for images of the screen.
#pragma once
#include <cstdint>
#include <vector>

#include "console/Console.h"

// The standard 16 console colours as RGB.
extern const uint8_t Palette[16][3];

// The screen as colour numbers 0-15, row by row: the framebuffer of the
// graphics screen, or the text screen drawn with the 8x14 font.
std::vector<uint8_t> ScreenPicture(const Console& console);
