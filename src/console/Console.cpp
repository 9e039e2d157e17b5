/*
 * Printed text passes from PrintLine through PrintText to PutCharacter, which stores a cell and,
 * on the graphics screen, also draws its glyph into the framebuffer. Text changes bump textVersion
 * and pixel changes widen pixelsDirty, which is how a front-end can tell what to repaint. Keys
 * travel the other way: the front-end puts them in console.keys, and the key readers take them
 * from the front. Colours and positions are checked when they are set, so the drawing code uses
 * them unchecked.
 */
#include "console/Console.h"

#include <algorithm>
#include <ctime>
#include <sys/time.h>

#include "base/Failure.h"
#include "console/FrontEnd.h"
#include "console/Font.h"

namespace {

[[noreturn]] void InvalidArgument(const char* what) {
    throw RunFailure(std::string("invalid console argument: ") + what);
}

// Grows the dirty rectangle to cover the given one, corners included. The empty rectangle starts
// at 640, 350, -1, -1, so the first call after that yields exactly its own arguments.
void MarkPixels(Console& console, int x1, int y1, int x2, int y2) {
    DirtyRect& d = console.pixelsDirty;
    d.x1 = std::min(d.x1, x1);
    d.y1 = std::min(d.y1, y1);
    d.x2 = std::max(d.x2, x2);
    d.y2 = std::max(d.y2, y2);
}

// Draws one character cell on the graphics screen: glyph pixels in the
// foreground colour, the rest of the cell in colour 0.
void DrawGlyph(Console& console, int row, int column, uint8_t ch, int colour) {
    // Cells count from 1 and pixels from 0: row 2, column 3 starts at x 16, y 14.
    const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
    for (int y = 0; y < kCellHeight; ++y) {
        const uint8_t bits = Font8x14[ch][y];
        for (int x = 0; x < kCellWidth; ++x)
            PixelAt(console, x0 + x, y0 + y) = (bits & (0x80 >> x)) ? colour : 0;
    }
    MarkPixels(console, x0, y0, x0 + kCellWidth - 1, y0 + kCellHeight - 1);
}

void PutCharacter(Console& console, uint8_t ch) {
    CellAt(console, console.row, console.column) = {ch, uint8_t(console.fg), uint8_t(console.bg)};
    if (console.mode == ScreenMode::Graphics) DrawGlyph(console, console.row, console.column, ch, console.fg);
    ++console.textVersion;
    // May leave column at 81. The wrap waits for the next character, so a line end after a full
    // row moves down one row, not two.
    ++console.column;
}

// Scrolls rows 1 to 24 up by one; row 24 becomes blank in the current colours.
void ScrollTextArea(Console& console) {
    auto first = console.cells.begin();
    // The ranges overlap, which std::copy allows here because the destination starts before the
    // source.
    std::copy(first + kColumns, first + kScrollRows * kColumns, first);
    std::fill(first + (kScrollRows - 1) * kColumns, first + kScrollRows * kColumns,
              Cell{' ', uint8_t(console.fg), uint8_t(console.bg)});
    if (console.mode == ScreenMode::Graphics) {
        auto px = console.pixels.begin();
        // One text row of pixels: 14 * 640 = 8960 bytes.
        const int band = kCellHeight * kPixelWidth;
        std::copy(px + band, px + kScrollRows * band, px);
        std::fill(px + (kScrollRows - 1) * band, px + kScrollRows * band, uint8_t(console.bg));
        MarkPixels(console, 0, 0, kPixelWidth - 1, kScrollRows * kCellHeight - 1);
    }
    ++console.textVersion;
}

}  // namespace

void NewLine(Console& console) {
    if (console.row < kScrollRows) {
        ++console.row;
    } else {
        ScrollTextArea(console);
        // Brings a cursor that was in row 25 up to row 24, the row just blanked.
        console.row = kScrollRows;
    }
    console.column = 1;
}

uint8_t& PixelAt(Console& console, int x, int y) { return console.pixels[y * kPixelWidth + x]; }

// Resets cursor and colours only; the cells keep their contents until ClearScreen or new text
// replaces them.
void EnterTextScreen(Console& console) {
    console.mode = ScreenMode::Text;
    console.row = console.column = 1;
    console.fg = 7;
    console.bg = 0;
    ++console.textVersion;
}

void EnterGraphicsScreen(Console& console) {
    console.mode = ScreenMode::Graphics;
    std::fill(console.pixels.begin(), console.pixels.end(), 0);
    console.cells.fill(Cell{' ', 0, 0});
    console.row = console.column = 1;
    MarkPixels(console, 0, 0, kPixelWidth - 1, kPixelHeight - 1);
    ++console.textVersion;
}

void ClearScreen(Console& console) {
    console.cells.fill(Cell{' ', uint8_t(console.fg), uint8_t(console.bg)});
    if (console.mode == ScreenMode::Graphics) {
        std::fill(console.pixels.begin(), console.pixels.end(), uint8_t(console.bg));
        MarkPixels(console, 0, 0, kPixelWidth - 1, kPixelHeight - 1);
    }
    console.row = console.column = 1;
    ++console.textVersion;
}

void SetColours(Console& console, int foreground) {
    const int most = console.mode == ScreenMode::Graphics ? 15 : 31;
    if (foreground < 0 || foreground > most) InvalidArgument("foreground colour");
    console.fg = foreground;
}

void SetColours(Console& console, int foreground, int background) {
    if (background < 0 || background > 15) InvalidArgument("background colour");
    // Runs before bg is assigned, so a rejected foreground leaves both colours as they were.
    SetColours(console, foreground);
    console.bg = background;
}

void MoveCursor(Console& console, int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) InvalidArgument("cursor position");
    console.row = row;
    console.column = column;
}

void PrintLine(Console& console, const std::string& text) {
    // Text too long for the rest of the row starts on the next one. From column 75 six characters
    // fit, so a seventh moves the whole text down. In column 1 a new row would gain nothing, and
    // PrintText wraps it instead.
    if (int(text.size()) > kColumns + 1 - console.column && console.column != 1) NewLine(console);
    PrintText(console, text);
    NewLine(console);
}

void PrintText(Console& console, const std::string& text) {
    for (unsigned char ch : text) {
        if (console.column > kColumns) NewLine(console);
        PutCharacter(console, ch);
    }
}

int CursorRow(const Console& console) { return console.row; }
int CursorColumn(const Console& console) { return console.column; }

std::string ReadKey(Console& console) {
    if (console.keys.empty() && console.live) FrontEndFetchKey(console, 0);
    if (console.keys.empty()) return {};
    std::string key = console.keys.front();
    console.keys.pop_front();
    return key;
}

std::string WaitKey(Console& console) {
    while (console.keys.empty()) FrontEndFetchKey(console, -1);
    std::string key = console.keys.front();
    console.keys.pop_front();
    return key;
}

std::string WaitKeyFor(Console& console, int milliseconds) {
    // If the wait runs out the queue is still empty, and ReadKey looks once more without waiting
    // before it returns the empty text.
    if (console.keys.empty() && console.live) FrontEndFetchKey(console, milliseconds);
    return ReadKey(console);
}

void SetPixel(Console& console, int x, int y, int colour) {
    // A bad colour throws even for a point off the screen, while a good colour there is silently
    // clipped.
    if (colour < 0 || colour > 15) InvalidArgument("pixel colour");
    if (x < 0 || x >= kPixelWidth || y < 0 || y >= kPixelHeight) return;
    PixelAt(console, x, y) = colour;
    MarkPixels(console, x, y, x, y);
}

float ClockSeconds(Console& console) {
    if (!console.clockScript.empty()) {
        // Stays on the last reading once clockNext has run past the end.
        const size_t i = std::min(console.clockNext, console.clockScript.size() - 1);
        ++console.clockNext;
        return console.clockScript[i];
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // Cuts microseconds down to whole hundredths: 789000 gives 78, so 01:02:03.789 reads as about
    // 3723.78.
    const long hundredths = now.tv_usec / 10000;
    return float(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) + float(hundredths) / 100.0f;
}

std::string RowText(const Console& console, int row) {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) text += char(CellAt(console, row, column).ch);
    return text;
}

void QueueKeys(Console& console, const std::string& text) {
    // Queues one-character keys only, so the two-character codes of special keys cannot come from
    // here.
    for (char ch : text) console.keys.emplace_back(1, ch);
}
