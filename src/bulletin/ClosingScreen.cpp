#include "bulletin/ClosingScreen.h"

#include "console/ScreenHelpers.h"

void ShowClosingScreen(Console& console) {
    ClearScreen(console);
    SetColours(console, 9);
    PrintCentred(console, 2, "Thanks for using Tallowmire by by Kalderon");
    SetColours(console, 7);
}
