/*
 * Combines the console's colour, cursor, print and key calls into steps for question screens; the
 * printing helpers leave the cursor on a following row.
 */
#include "console/ScreenHelpers.h"

#include "base/Text.h"

void PrintAt(Console& console, int row, int column, int colour, const std::string& text) {
    SetColours(console, colour);
    MoveCursor(console, row, column);
    PrintLine(console, text);
}

void PrintCentred(Console& console, int row, const std::string& text) {
    // Eleven characters give 40 - 6 = 34, filling columns 34 to 44.
    const int column = int(RoundToWhole(40.0 - (double(text.size()) / 2.0 + 0.5)));
    MoveCursor(console, row, column);
    PrintLine(console, text);
}

void ShowBanner(Console& console, const std::string& heading) {
    ClearScreen(console);
    SetColours(console, 14, 1);
    PrintLine(console, heading);
    // Leaves black on black, so callers must set colours before printing visible text.
    SetColours(console, 0, 0);
}

void WaitYesNo(Console& console, std::string& key, const std::string& first, const std::string& second) {
    while (UpperCase(key) != first && UpperCase(key) != second) key = WaitKey(console);
}

void WaitForAnyKey(Console& console) { WaitKey(console); }
