// The screen a caller of the board has: an ANSI terminal of 80x25 whose 25
// rows all scroll, drawn into a console's cells so that the front-ends and
// the PNG writer show it as they show any console. It takes the bytes the
// board sends, escape sequences included, as such a terminal reads them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "console/Console.h"

// What a reader of the whole picture keeps of the screen beyond its cells
// (the ANSI converter, for art taller than the screen): the rows that
// scrolled off the top, oldest first, each with whether the column-80 wrap
// left it; the same for the screen's rows; and whether the whole screen was
// erased, which also drops the rows above it.
struct ScreenHistory {
    struct Row {
        std::array<Cell, kColumns> cells;
        bool leftByWrap;
    };
    std::vector<Row> scrolledOff;
    std::array<bool, kRows> leftByWrap{};
    bool cleared = false;
    size_t rowLimit = size_t(-1);  // rows kept at most above the screen; more set tooTall
    bool tooTall = false;
};

struct BoardScreen {
    explicit BoardScreen(Console& console) : console(console) {}
    Console& console;
    int row = 1, column = 1;
    bool wrapPending = false;  // a character went into column 80: the next one wraps
    int fg = 7, bg = 0;        // fg 0-15, bg 0-7
    bool blink = false;
    int savedRow = 1, savedColumn = 1;
    // The escape sequence being read.
    enum class Parse { Text, Escape, Sequence } parse = Parse::Text;
    std::string parameters;
    ScreenHistory* history = nullptr;  // kept only where a reader asks for it
};

// One byte as the terminal takes it.
void BoardReceive(BoardScreen& screen, unsigned char byte);
void BoardReceive(BoardScreen& screen, const std::string& bytes);

// The whole screen black, the cursor home, grey on black: how a preview starts.
void BoardReset(BoardScreen& screen);
// Shows the cursor and colours on the console (for the front-end).
void BoardSync(BoardScreen& screen);

// DOS colour numbers 0-7 to ANSI's and back (the same table both ways).
int AnsiColour(int dosColour);
