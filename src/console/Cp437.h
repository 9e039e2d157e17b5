// Code page 437: the byte-to-Unicode map used for display and for the font.
#pragma once
#include <cstdint>

// Unicode code point of each CP437 byte. Byte 0 and 255 show as blanks.
extern const char32_t Cp437ToUnicode[256];
