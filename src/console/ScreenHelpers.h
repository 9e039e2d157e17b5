// Small routines the question screens share.
#pragma once
#include <string>

#include "console/Console.h"

// Sets the foreground, moves to row and column, and prints text with a line end.
void PrintAt(Console& console, int row, int column, int colour, const std::string& text);
// Prints text centred on row, in the colours in force, with a line end.
void PrintCentred(Console& console, int row, const std::string& text);
// Clears the screen and shows an 80-character heading as a yellow-on-blue bar.
void ShowBanner(Console& console, const std::string& heading);
// Reads keys into key until its upper-cased text is first or second. A key
// that already matches returns at once.
void WaitYesNo(Console& console, std::string& key, const std::string& first, const std::string& second);
void WaitForAnyKey(Console& console);
