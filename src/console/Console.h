// The console model: an 80x25 text grid, a 640x350 16-colour framebuffer, the
// cursor, the current colours and a queue of keys. Every stage draws through
// the procedures below; a front-end mirrors the model to a real terminal.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kScrollRows = 24;  // textArea: rows 1 to 24 scroll, row 25 never does
constexpr int kPixelWidth = 640;
constexpr int kPixelHeight = 350;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;

enum class ScreenMode { Text, Graphics };

struct Cell {
    uint8_t ch = ' ';
    uint8_t fg = 7;  // 0-15, 16-31 blinking
    uint8_t bg = 0;  // 0-15, shown as bg mod 8 on the text screen
    bool operator==(const Cell&) const = default;
};

// Pixel rectangle that changed since the front-end last looked (inclusive).
struct DirtyRect {
    int x1 = kPixelWidth, y1 = kPixelHeight, x2 = -1, y2 = -1;
    bool Empty() const { return x2 < x1 || y2 < y1; }
};

struct Console {
    ScreenMode mode = ScreenMode::Text;
    std::array<Cell, kRows * kColumns> cells{};
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kPixelWidth * kPixelHeight, 0);
    int row = 1, column = 1;  // column 81 after a write that filled column 80
    int fg = 7, bg = 0;
    std::deque<std::string> keys;  // keys waiting, in ReadKey's format
    std::string inputLine;         // what the last EditLine call left
    bool live = false;             // a terminal front-end mirrors this console
    uint64_t textVersion = 0;      // bumped on every text change
    DirtyRect pixelsDirty;
    // A scripted clock for tests: readings handed out in order, the last one
    // repeated. Empty means the system clock.
    std::vector<float> clockScript;
    size_t clockNext = 0;
};

// The cell at row and column, both from 1. Inline, so that a program that
// only reads and writes cells (the board's player) needs nothing else of the
// console.
inline Cell& CellAt(Console& console, int row, int column) {
    return console.cells[size_t((row - 1) * kColumns + (column - 1))];
}
inline const Cell& CellAt(const Console& console, int row, int column) {
    return console.cells[size_t((row - 1) * kColumns + (column - 1))];
}
uint8_t& PixelAt(Console& console, int x, int y);

void EnterTextScreen(Console& console);
void EnterGraphicsScreen(Console& console);
void ClearScreen(Console& console);
void SetColours(Console& console, int foreground);
void SetColours(Console& console, int foreground, int background);
void MoveCursor(Console& console, int row, int column);
void PrintLine(Console& console, const std::string& text);
// Writes text at the cursor, wrapping at column 80, without a line end.
void PrintText(Console& console, const std::string& text);
// A line end: the next row, or a scroll of rows 1-24 from row 24 or 25.
void NewLine(Console& console);
int CursorRow(const Console& console);
int CursorColumn(const Console& console);

// Returns a waiting key at once, or the empty text: one character for a key
// with a character code, character 0 plus a code for the others.
std::string ReadKey(Console& console);
// Waits for a key and returns it. With a terminal this blocks in the kernel;
// it consumes exactly what a ReadKey poll loop would.
std::string WaitKey(Console& console);
// Waits up to milliseconds for a key; returns it, or the empty text.
std::string WaitKeyFor(Console& console, int milliseconds);
// The keys that leave the preview where they are read as keys: q, Q, Ctrl-C.
inline bool LeavesPreview(const std::string& key) { return key == "q" || key == "Q" || key == "\x03"; }

void SetPixel(Console& console, int x, int y, int colour);

// Seconds since local midnight, to hundredths.
float ClockSeconds(Console& console);

// Test helpers: the text of a row, and queueing typed text.
std::string RowText(const Console& console, int row);
void QueueKeys(Console& console, const std::string& text);
