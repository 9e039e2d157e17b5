// What the terminal is believed to show, and the bytes that bring it up to
// date with the console model: only changed cells, with the shortest cursor
// moves and colour changes; pictures for the graphics screen where the
// terminal can show them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/Console.h"
#include "host/Files.h"  // WriteAll: a terminal gone is noticed by reading
#include "terminal/CellArt.h"
#include "terminal/Graphics.h"

// What the terminal is believed to show in one cell.
struct ShownCell {
    char32_t ch = U' ';
    uint8_t fg = 7;  // 16-31 blinking
    uint8_t bg = 0;
    bool operator==(const ShownCell&) const = default;
};

// How the 16 DOS colours go out: as the terminal's own 16, as the nearest of
// its 256, or as direct colours (exact).
enum class ColourForm { Palette, Nearest256, Direct };

struct ScreenState {
    bool utf8 = true;
    bool canBlink = false;
    ColourForm colourForm = ColourForm::Palette;
    bool backColourErase = false;
    bool tooSmall = false;
    int minimumRows = kRows - 1;            // both programs make do with 24 rows
    std::string program = "Tallowmire";     // who the size notice speaks for
    int terminalRows = kRows, terminalColumns = kColumns;
    // On a terminal of 24 rows one blank row of the model is left out of the
    // view (0: none). It stays the same while it stays blank.
    int omittedRow = 0;
    bool followsCaller = false;    // a 24-row view follows the cursor, as a 24-row caller's terminal
    bool showedFewerRows = false;  // ... and was used
    bool defaultBackground = false;  // black shown as the terminal's own background
    std::string hideCursor;          // terminfo civis
    std::string lineDrawingSet = "lqkxmjtuvwna0";  // terminfo acsc: the line-drawing characters it has
    bool codePage437Only = false;    // the Linux console: its font has code page 437's glyphs only
    std::string resetModes;          // character set, colours and keypad back to normal
    bool needsFullRepaint = true;
    GraphicsProtocol graphics = GraphicsProtocol::Cells;
    int cellWidth = kCellWidth, cellHeight = kCellHeight;  // the terminal's cell size in pixels
    int sixelWidth = 1000, sixelHeight = 1000;             // the largest sixel image it takes
    bool imageShown = false;                               // a picture covers the screen
    std::array<ShownCell, kRows * kColumns> shown{};
    int row = 0, column = 0;     // terminal cursor, 0 when unknown
    int sgrFg = -1, sgrBg = -1;  // current colours; -1 when unknown
    bool lineDrawing = false;    // DEC line-drawing character set selected
    std::string out;             // bytes waiting to be written
    std::array<CellLook, kRows * kColumns> graphicsCells{};
    // Lines of the program's own under the model's 25 rows, on a taller
    // terminal, and what those rows are believed to show.
    std::vector<std::string> below, belowShown;
};

extern ScreenState screen;

// Appends to screen.out the SGR that takes the terminal from the colours it
// shows to fg (16-31 blinking) on bg: in sequences of at most 10 parameters.
void SetSgr(int fg, int bg);
// Writes the bytes waiting in screen.out to the terminal.
void WriteOut();
// Brings the terminal up to date with the model.
void Present(Console& console);
// Reads the terminal's size and cell size (after a start, a resize, a
// suspend or a child): the next Present repaints everything, or shows the
// size needed.
void CheckSize();
// Whether pictures, not cells, show the graphics screen: where the picture
// fits at 1x or more, for sixel within the terminal's limit too.
bool PixelsShown();
// Without a cursor-hide capability, the cursor to the last cell of the bottom row.
void ParkCursor();
// The scale a sixel picture is sent at (0: none fits).
int SixelScale();
// Which row a 24-row view leaves out: the current one while it is still
// blank, else the lowest blank row above the cursor, else the lowest blank
// row, else the top row (the bottom one when the cursor is on the top row).
int ChooseOmittedRow(const std::array<bool, kRows>& blank, int cursorRow, int current);
// The row a 24-row view of a caller's screen leaves out: 25 while the cursor
// stays in rows 1-24, row 1 once it reaches row 25 (until it is home again).
int CallerViewOmits(int cursorRow, int current);
// Prints the model's text screen on the normal screen, so that it stays
// visible after the program ends, with the cursor on the row below it.
// It starts with start: by default a cleared screen; each line is erased
// before it is printed when other text may be there.
void PrintFinalScreen(const Console& console, const std::string& start = "\x1b[H\x1b[2J", bool eraseLines = false);
