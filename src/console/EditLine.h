// The one-line input field every typed answer goes through.
#pragma once
#include "console/Console.h"

// Edits a field of width characters starting at the cursor; leaves the typed
// text (bytes 32-126 only) in console.inputLine. Colours as console numbers.
void EditLine(Console& console, double width, double typedColour, double backColour, double cursorColour);
