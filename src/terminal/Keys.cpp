#include "terminal/Keys.h"

#include <curses.h>

#include "console/Cp437.h"

namespace {

struct ScanCode {
    int curses;
    int code;
};

// PC scan codes of the keys without a character code.
const ScanCode kScanCodes[] = {
    {KEY_F(1), 59},  {KEY_F(2), 60},     {KEY_F(3), 61},    {KEY_F(4), 62},    {KEY_F(5), 63},
    {KEY_F(6), 64},  {KEY_F(7), 65},     {KEY_F(8), 66},    {KEY_F(9), 67},    {KEY_F(10), 68},
    {KEY_F(11), 133}, {KEY_F(12), 134},  {KEY_HOME, 71},    {KEY_UP, 72},      {KEY_PPAGE, 73},
    {KEY_LEFT, 75},  {KEY_RIGHT, 77},    {KEY_END, 79},     {KEY_DOWN, 80},    {KEY_NPAGE, 81},
    {KEY_IC, 82},    {KEY_DC, 83},       {KEY_A1, 71},      {KEY_A3, 73},      {KEY_C1, 79},
    {KEY_C3, 81},    {KEY_B2, 76},
};

std::string Extended(int code) { return std::string(1, '\0') + char(code); }

}  // namespace

std::string ConsoleKey(unsigned value, bool isKeyCode) {
    if (isKeyCode) {
        if (value == KEY_RESIZE) return {};
        if (value == KEY_BACKSPACE) return "\x08";
        if (value == KEY_ENTER) return "\r";
        for (const ScanCode& s : kScanCodes)
            if (int(value) == s.curses) return Extended(s.code);
        return Extended(0);  // a key we have no code for: ignored by every screen
    }
    if (value == '\r' || value == '\n') return "\r";
    if (value == 127 || value == 8) return "\x08";
    if (value < 128) return std::string(1, char(value));
    // Another character: its CP437 byte when it has one. Screens only accept
    // bytes 32-126, so it is ignored, never mistaken for an answer.
    for (int code = 128; code < 256; ++code)
        if (Cp437ToUnicode[code] == value) return std::string(1, char(code));
    return Extended(0);
}
