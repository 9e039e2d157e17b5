// Code page 437: the byte-to-Unicode map used for display and for the font.
#pragma once
#include <cstdint>

// Unicode code point of each CP437 byte. Byte 0 and 255 show as blanks.
extern const char32_t Cp437ToUnicode[256];

#include <string>
#include <string_view>

// What the board sends a caller without IBM characters for a byte it sends
// as a character: 00-7E as they are, 7F-FF as the nearest ASCII (the shades
// and blocks "X", the single and double verticals "|", horizontals "-", the
// other line pieces "+").
char WithoutIbmCharacters(uint8_t byte);

// Bytes quoted in a message, as they look and harmless to a terminal:
// 20-7E as they are, 80-FF as their CP437 characters in UTF-8, the control
// bytes 00-1F as ^@..^_ and 7F as ^?.
std::string PrintableText(std::string_view bytes);

// Length of a UTF-8 sequence starting at bytes[at], its character in ch: 0
// when more bytes are needed, -n when its first n bytes are not valid UTF-8
// (overlong forms, surrogates, beyond U+10FFFF, a stray continuation byte).
int Utf8Length(std::string_view bytes, size_t at, char32_t& ch);

// Text of the host's (paths, system messages) made safe for a terminal:
// valid UTF-8 kept, control bytes (C0, DEL, C1) as ^X or \xNN, and bytes
// that are no UTF-8 as \xNN.
std::string HostText(std::string_view bytes);
