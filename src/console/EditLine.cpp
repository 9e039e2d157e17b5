/*
 * Runs a small key loop that echoes each accepted character, keeps console.inputLine in step with
 * the screen and ends on Enter. Every print ends its line and moves the cursor away, so each step
 * repositions from the saved field start.
 */
#include "console/EditLine.h"

#include "base/Text.h"

void EditLine(Console& console, double widthValue, double typedValue, double backValue, double cursorValue) {
    const int width = int(RoundToWhole(widthValue));
    const int typedColour = int(RoundToWhole(typedValue));
    const int backColour = int(RoundToWhole(backValue));
    const int cursorColour = int(RoundToWhole(cursorValue));
    std::string& text = console.inputLine;
    text.clear();
    const int fieldRow = CursorRow(console), fieldColumn = CursorColumn(console);

    // Keeps one column free for the cursor mark after a full field: from column 3, width 77 puts
    // it in column 80.
    if (fieldColumn + width > kColumns) {
        PrintLine(console, "DInput failed - String line too long");
    } else {
        int count = 0;
        std::string key;
        while (key != "\r") {
            SetColours(console, cursorColour, backColour);
            MoveCursor(console, fieldRow, fieldColumn + count);
            PrintLine(console, "_");
            SetColours(console, typedColour, backColour);
            key = WaitKey(console);
            // Two-character special keys become 0, which neither branch below accepts.
            const int code = key.size() == 1 ? (unsigned char)key[0] : 0;
            if (code >= 32 && code <= 126 && count != width) {
                MoveCursor(console, fieldRow, fieldColumn + count);
                PrintLine(console, key);
                text += key;
                ++count;
            } else if (code == 8 && count > 0) {
                --count;
                text.pop_back();
                // Blanks the old cursor mark; the next pass draws the new one over the deleted
                // character.
                MoveCursor(console, fieldRow, fieldColumn + count + 1);
                PrintLine(console, " ");
            }
        }
        MoveCursor(console, fieldRow, fieldColumn + count);
        PrintLine(console, " ");
    }
    SetColours(console, typedColour, 0);
}
