#include "board/BoardScreen.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A cell erased as a terminal erases it: in the current colours.
Cell Blank(const BoardScreen& s) { return Cell{' ', uint8_t(s.fg), uint8_t(s.bg)}; }

void ScrollUp(BoardScreen& s) {
    auto& cells = s.console.cells;
    if (ScreenHistory* h = s.history) {
        ScreenHistory::Row gone{{}, h->leftByWrap[0]};
        std::copy(cells.begin(), cells.begin() + kColumns, gone.cells.begin());
        if (h->scrolledOff.size() < h->rowLimit) h->scrolledOff.push_back(gone);
        else h->tooTall = true;
        std::copy(h->leftByWrap.begin() + 1, h->leftByWrap.end(), h->leftByWrap.begin());
        h->leftByWrap.back() = false;
    }
    std::copy(cells.begin() + kColumns, cells.end(), cells.begin());
    std::fill(cells.end() - kColumns, cells.end(), Blank(s));
}

void LineFeed(BoardScreen& s) {
    s.wrapPending = false;
    if (s.row == kRows) ScrollUp(s);
    else ++s.row;
}

void CarriageReturn(BoardScreen& s) {
    s.column = 1;
    s.wrapPending = false;
}

void Put(BoardScreen& s, unsigned char ch) {
    if (s.wrapPending) {
        if (s.history) s.history->leftByWrap[size_t(s.row - 1)] = true;
        CarriageReturn(s);
        LineFeed(s);
    }
    CellAt(s.console, s.row, s.column) = Cell{ch, uint8_t(s.fg + (s.blink ? 16 : 0)), uint8_t(s.bg)};
    if (s.column == kColumns) s.wrapPending = true;
    else ++s.column;
}

// Cells from (row, first) to (row, last), in the current background.
void Erase(BoardScreen& s, int row, int first, int last) {
    for (int column = first; column <= last; ++column) CellAt(s.console, row, column) = Blank(s);
}

void MoveTo(BoardScreen& s, int row, int column) {
    s.row = std::clamp(row, 1, kRows);
    s.column = std::clamp(column, 1, kColumns);
    s.wrapPending = false;
}

// BEL and the other C0 bytes show nothing; VT and FF move down as LF does;
// HT goes to the next tab stop (9, 17, ...), never past column 80.
void Control(BoardScreen& s, unsigned char byte) {
    switch (byte) {
    case '\r': CarriageReturn(s); break;
    case '\n':
        if (s.history) s.history->leftByWrap[size_t(s.row - 1)] = false;  // a line end, not the wrap, left it
        LineFeed(s);
        break;
    case 0x0B: case 0x0C: LineFeed(s); break;
    case '\b':
        s.wrapPending = false;
        if (s.column > 1) --s.column;
        break;
    case '\t':
        if (!s.wrapPending) s.column = std::min(kColumns, (s.column - 1) / 8 * 8 + 9);
        break;
    default: break;
    }
}

void SelectGraphics(BoardScreen& s, const std::vector<int>& numbers) {
    for (const int n : numbers) {
        if (n == 0) {
            s.fg = 7;
            s.bg = 0;
            s.blink = false;
        } else if (n == 1) {
            s.fg |= 8;
        } else if (n == 22) {
            s.fg &= 7;
        } else if (n == 5 || n == 6) {
            s.blink = true;
        } else if (n == 25) {
            s.blink = false;
        } else if (n >= 30 && n <= 37) {
            s.fg = (s.fg & 8) | AnsiColour(n - 30);
        } else if (n == 39) {
            s.fg = (s.fg & 8) | 7;
        } else if (n >= 40 && n <= 47) {
            s.bg = AnsiColour(n - 40);
        } else if (n == 49) {
            s.bg = 0;
        }
    }
}

void Sequence(BoardScreen& s, unsigned char final) {
    if (s.parameters.find_first_of("<=>?") != std::string::npos) return;  // private sequences do nothing
    std::vector<int> numbers(1, 0);
    for (const char ch : s.parameters) {
        if (ch == ';') numbers.push_back(0);
        else if (ch >= '0' && ch <= '9') numbers.back() = std::min(9999, numbers.back() * 10 + (ch - '0'));
    }
    const int first = numbers[0], count = std::max(1, first);
    const int second = numbers.size() > 1 ? numbers[1] : 0;
    switch (final) {
    case 'm': SelectGraphics(s, numbers); break;
    case 'H': case 'f': MoveTo(s, std::max(1, first), std::max(1, second)); break;
    case 'A': MoveTo(s, s.row - count, s.column); break;
    case 'B': MoveTo(s, s.row + count, s.column); break;
    case 'C': MoveTo(s, s.row, s.column + count); break;
    case 'D': MoveTo(s, s.row, s.column - count); break;
    case 'G': MoveTo(s, s.row, count); break;
    case 'd': MoveTo(s, count, s.column); break;
    case 'J':
        if (first == 0) {
            Erase(s, s.row, s.column, kColumns);
            for (int row = s.row + 1; row <= kRows; ++row) Erase(s, row, 1, kColumns);
        } else if (first == 1) {
            for (int row = 1; row < s.row; ++row) Erase(s, row, 1, kColumns);
            Erase(s, s.row, 1, s.column);
        } else if (first == 2) {
            for (int row = 1; row <= kRows; ++row) Erase(s, row, 1, kColumns);
            MoveTo(s, 1, 1);  // as ANSI.SYS does
            if (s.history) {  // a new picture
                const size_t limit = s.history->rowLimit;
                const bool tooTall = s.history->tooTall;
                *s.history = ScreenHistory{{}, {}, true, limit, tooTall};
            }
        }
        break;
    case 'K':
        s.wrapPending = false;
        if (first == 0) Erase(s, s.row, s.column, kColumns);
        else if (first == 1) Erase(s, s.row, 1, s.column);
        else if (first == 2) Erase(s, s.row, 1, kColumns);
        break;
    case 's':
        s.savedRow = s.row;
        s.savedColumn = s.column;
        break;
    case 'u': MoveTo(s, s.savedRow, s.savedColumn); break;
    default: break;
    }
}

}  // namespace

int AnsiColour(int dosColour) { return kAnsiOrder[dosColour & 7]; }

void BoardReceive(BoardScreen& s, unsigned char byte) {
    using P = BoardScreen::Parse;
    if (byte == 0x1B) {  // also inside a sequence: that one is dropped
        s.parse = P::Escape;
        return;
    }
    if (s.parse == P::Escape && byte != '[') {  // ESC and the byte after it, a C0 byte too, are dropped
        s.parse = P::Text;
        return;
    }
    if (byte < 0x20) {  // acts at once, inside a sequence too, which goes on
        Control(s, byte);
        return;
    }
    switch (s.parse) {
    case P::Text: Put(s, byte); break;
    case P::Escape:
        if (byte == '[') {
            s.parse = P::Sequence;
            s.parameters.clear();
        } else {
            s.parse = P::Text;  // dropped with the byte after it
        }
        break;
    case P::Sequence:
        if (byte >= 0x40 && byte <= 0x7E) {
            s.parse = P::Text;
            Sequence(s, byte);
        } else if (s.parameters.size() < 64) {
            s.parameters += char(byte);
        }
        break;
    }
}

void BoardReceive(BoardScreen& s, const std::string& bytes) {
    for (const char b : bytes) BoardReceive(s, uint8_t(b));
}

void BoardReset(BoardScreen& s) {
    s.console.cells.fill(Cell{' ', 7, 0});
    s.fg = 7;
    s.bg = 0;
    s.blink = false;
    s.row = s.column = 1;
    s.wrapPending = false;
    s.parse = BoardScreen::Parse::Text;
}

void BoardSync(BoardScreen& s) {
    s.console.row = s.row;
    s.console.column = s.wrapPending ? kColumns + 1 : s.column;
    s.console.fg = s.fg + (s.blink ? 16 : 0);
    s.console.bg = s.bg;
    ++s.console.textVersion;
}
