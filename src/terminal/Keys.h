// Turning what the terminal reports into the console's keys.
#pragma once
#include <string>

// A key from ncurses' wget_wch: isKeyCode when it returned KEY_CODE_YES.
// Returns the console key: one character for keys with a character code
// (13 Enter, 8 Backspace, 27 Escape, 32-126), character 0 plus the PC scan
// code for function and cursor keys, and a key the line editor ignores for
// anything else. An empty result means "no key" (a resize, for instance).
std::string ConsoleKey(unsigned value, bool isKeyCode);
