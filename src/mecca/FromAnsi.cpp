#include "mecca/FromAnsi.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "mecca/SourceWords.h"

namespace {

constexpr int kColumns = 80;
constexpr int kScreenRows = 25;

// SGR 30-37 / 40-47 in DOS colour numbers.
constexpr int kAnsiToDos[] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Cell {
    uint8_t glyph = ' ';
    uint8_t fg = 7, bg = 0;
    bool blink = false;
};

// The art as the caller's screen draws it, on a canvas as tall as the art:
// the screen is the 25 canvas rows from top down.
struct Canvas {
    std::vector<std::array<Cell, kColumns>> rows;
    std::vector<bool> leftByWrap;  // the row was left by the column-80 wrap, not a line end
    int top = 0, row = 0, column = 0;
    bool wrapPending = false;
    int counter = 1;  // the board's column counter, which tabs count from
    int fgBase = 7, bg = 0;
    bool bold = false, blink = false;
    int savedRow = -1, savedColumn = 0;
    bool cleared = false;
    std::vector<std::string>* warnings = nullptr;
    bool warnedAvatar = false, warnedRun = false;
};

int Foreground(const Canvas& c) { return c.fgBase + (c.bold ? 8 : 0); }

std::array<Cell, kColumns>& Row(Canvas& c, int row) {
    while (int(c.rows.size()) <= row) {
        c.rows.emplace_back();
        c.leftByWrap.push_back(false);
    }
    return c.rows[size_t(row)];
}

void Blank(Canvas& c, int row, int column) {
    Row(c, row)[size_t(column)] = {' ', uint8_t(Foreground(c)), uint8_t(c.bg), false};
}

// Down one row; below the screen's last row the screen scrolls.
void NextRow(Canvas& c) {
    ++c.row;
    if (c.row - c.top >= kScreenRows) ++c.top;
    Row(c, c.row);
}

void Glyph(Canvas& c, uint8_t glyph) {
    if (c.wrapPending) {
        c.leftByWrap[size_t(c.row)] = true;
        c.column = 0;
        NextRow(c);
        c.wrapPending = false;
    }
    Row(c, c.row)[size_t(c.column)] = {glyph, uint8_t(Foreground(c)), uint8_t(c.bg), c.blink};
    if (c.column == kColumns - 1) c.wrapPending = true;
    else ++c.column;
    if (++c.counter > kColumns) c.counter = 1;
}

void LineEnd(Canvas& c) {
    Row(c, c.row);
    c.leftByWrap[size_t(c.row)] = false;
    c.column = 0;
    c.wrapPending = false;
    c.counter = 1;
    NextRow(c);
}

// A clear starts a new picture: what scrolled off above the screen is gone.
void ClearScreen(Canvas& c, bool home) {
    c.rows.erase(c.rows.begin(), c.rows.begin() + c.top);
    c.leftByWrap.erase(c.leftByWrap.begin(), c.leftByWrap.begin() + c.top);
    c.row -= c.top;
    if (c.savedRow >= 0) c.savedRow = std::max(1, c.savedRow);
    c.top = 0;
    for (int r = c.top; r < c.top + kScreenRows; ++r)
        for (int col = 0; col < kColumns; ++col) Blank(c, r, col);
    c.cleared = true;
    if (home) c.row = c.top, c.column = 0, c.counter = 1;
    c.wrapPending = false;
}

void MoveTo(Canvas& c, int screenRow, int column) {
    c.row = c.top + std::clamp(screenRow, 1, kScreenRows) - 1;
    c.column = std::clamp(column, 1, kColumns) - 1;
    c.wrapPending = false;
    Row(c, c.row);
}

void Sgr(Canvas& c, const std::vector<int>& numbers) {
    for (const int n : numbers) {
        if (n == 0) c.fgBase = 7, c.bg = 0, c.bold = false, c.blink = false;
        else if (n == 1) c.bold = true;
        else if (n == 22) c.bold = false;
        else if (n == 5 || n == 6) c.blink = true;
        else if (n == 25) c.blink = false;
        else if (n >= 30 && n <= 37) c.fgBase = kAnsiToDos[n - 30];
        else if (n == 39) c.fgBase = 7;
        else if (n >= 40 && n <= 47) c.bg = kAnsiToDos[n - 40];
        else if (n == 49) c.bg = 0;
    }
}

void Erase(Canvas& c, int from, int to) {  // screen cells, row-major, inclusive
    for (int at = from; at <= to; ++at) Blank(c, c.top + at / kColumns, at % kColumns);
}

void Sequence(Canvas& c, const std::string& parameters, char final) {
    if (!parameters.empty() && std::string_view("<=>?").find(parameters[0]) != std::string_view::npos) return;
    std::vector<int> numbers(1, 0);
    for (const char ch : parameters) {
        if (ch == ';') numbers.push_back(0);
        else if (ch >= '0' && ch <= '9') numbers.back() = std::min(9999, numbers.back() * 10 + (ch - '0'));
    }
    const int n = std::max(1, numbers[0]);
    const int screenRow = c.row - c.top + 1, column = c.column + 1;
    // The board follows the moves it passes on with its own column counter,
    // from that counter, not from where the terminal's cursor is.
    const auto counted = [&](int to) { c.counter = std::clamp(to, 1, kColumns); };
    switch (final) {
    case 'm': Sgr(c, numbers); break;
    case 'A': MoveTo(c, screenRow - n, column), counted(c.counter); break;
    case 'B': MoveTo(c, screenRow + n, column), counted(c.counter); break;
    case 'C': MoveTo(c, screenRow, column + n), counted(c.counter + n); break;
    case 'D': MoveTo(c, screenRow, column - n), counted(c.counter - n); break;
    case 'H': case 'f': {
        const int to = numbers.size() > 1 ? std::max(1, numbers[1]) : 1;
        MoveTo(c, std::max(1, numbers[0]), to), counted(to);
        break;
    }
    case 'G': MoveTo(c, screenRow, n), counted(n); break;
    case 'd': MoveTo(c, n, column), counted(c.counter); break;
    case 's': c.savedRow = screenRow, c.savedColumn = column; break;
    case 'u':
        if (c.savedRow < 0) MoveTo(c, 1, 1);
        else MoveTo(c, c.savedRow, c.savedColumn);
        break;
    case 'J': {
        const int at = (screenRow - 1) * kColumns + c.column;
        if (numbers[0] == 0) Erase(c, at, kScreenRows * kColumns - 1);
        else if (numbers[0] == 1) Erase(c, 0, at);
        else if (numbers[0] == 2) ClearScreen(c, true);
        c.wrapPending = false;
        break;
    }
    case 'K': {
        const int start = (screenRow - 1) * kColumns;
        if (numbers[0] == 0) Erase(c, start + c.column, start + kColumns - 1);
        else if (numbers[0] == 1) Erase(c, start, start + c.column);
        else if (numbers[0] == 2) Erase(c, start, start + kColumns - 1);
        c.wrapPending = false;
        break;
    }
    default: break;
    }
}

struct Reader {
    std::string_view bytes;
    size_t at = 0;
    int Next() { return at < bytes.size() ? uint8_t(bytes[at++]) : -1; }
};

void DrawByte(Canvas& c, Reader& in, int byte);

void Warn(Canvas& c, bool& warned, const std::string& what) {
    if (warned) return;
    warned = true;
    c.warnings->push_back("row " + std::to_string(c.row + 1) + ", column " + std::to_string(c.column + 1) + ": " +
                          what + ", shown as the board shows the raw file");
}

// An AVATAR code, which the board's output stage reads in raw art too.
void Avatar(Canvas& c, Reader& in) {
    Warn(c, c.warnedAvatar, "byte 16 is an AVATAR code to the board");
    const int code = in.Next();
    const int screenRow = c.row - c.top + 1, column = c.column + 1;
    switch (code) {
    case 0x01: {
        int a = in.Next();
        if (a == 0x10) a = in.Next() & 0x7F;
        if (a < 0) return;
        c.fgBase = a & 7, c.bold = a & 8, c.bg = (a >> 4) & 7, c.blink = a & 0x80;
        break;
    }
    case 0x02: c.blink = true; break;
    case 0x03: MoveTo(c, screenRow - 1, column); break;
    case 0x04: MoveTo(c, screenRow + 1, column); break;
    case 0x05: MoveTo(c, screenRow, column - 1), --c.counter; break;
    case 0x06: MoveTo(c, screenRow, column + 1), ++c.counter; break;
    case 0x07: Sequence(c, "", 'K'); break;
    case 0x08: {
        const int r = in.Next(), col = in.Next();
        if (col >= 0) MoveTo(c, r, col), c.counter = col;
        break;
    }
    case 0x0C: for (int i = 0; i < 3; ++i) in.Next(); break;
    case 0x0D: for (int i = 0; i < 4; ++i) in.Next(); break;
    default: break;  // swallowed
    }
}

void Escape(Canvas& c, Reader& in) {
    if (in.Next() != '[') return;  // ESC and the byte after it: nothing
    std::string parameters;
    for (int byte = in.Next(); byte >= 0; byte = in.Next()) {
        if (byte == 0x1B) return Escape(c, in);  // drops this one, starts another
        if (byte < 0x20) {
            DrawByte(c, in, byte);  // a C0 byte acts at once; the sequence goes on
            continue;
        }
        if (byte >= 0x40 && byte <= 0x7E) return Sequence(c, parameters, char(byte));
        parameters += char(byte);
    }
}

void DrawByte(Canvas& c, Reader& in, int byte) {
    switch (byte) {
    case '\n': LineEnd(c); break;
    case '\r': c.column = 0, c.wrapPending = false, c.counter = 1; break;
    case '\t':
        for (int blanks = 9 - c.counter % 8; blanks > 0; --blanks) Glyph(c, ' ');
        break;
    case 0x08:
        c.column = std::max(0, c.column - 1), c.wrapPending = false;
        --c.counter;
        break;
    case 0x0C:
        c.fgBase = 3, c.bold = false, c.bg = 0, c.blink = false;
        ClearScreen(c, true);
        c.counter = 1;
        break;
    case 0x0B:
        ++c.counter;
        c.wrapPending = false;
        NextRow(c);
        break;
    case 0x07: break;
    case 0x16: Avatar(c, in); break;
    case 0x19: {
        Warn(c, c.warnedRun, "byte 19 is a run to the board");
        const int ch = in.Next(), count = in.Next();
        for (int i = 0; i < count && ch >= 0; ++i) {
            Reader one{std::string_view(), 0};
            DrawByte(c, one, ch);
        }
        break;
    }
    case 0x1B: Escape(c, in); break;
    default:
        if (byte < 0x20 || byte == 0x7F) ++c.counter;  // sent raw; the terminal shows nothing
        else Glyph(c, uint8_t(byte));
        break;
    }
}

// ---- SAUCE

uint16_t Word16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// ---- writing the canvas

struct Colours {
    int fg = 7, bg = 0;
    bool blink = false;
};

std::string ColourWord(int fg, int bg, bool blink) {
    std::string word(ColourName(fg));
    if (bg) word += " on " + std::string(ColourName(bg));
    if (blink) word += " blink";
    return "[" + word + "]";
}

void SetColours(std::string& out, Colours& now, const Colours& next) {
    out += ColourWord(next.fg, next.bg, next.blink);
    now = next;
}

void WriteCells(std::string& out, Colours& now, const std::array<Cell, kColumns>& cells, int from, int to) {
    for (int col = from; col < to; ++col) {
        const Cell& cell = cells[size_t(col)];
        const bool shows = cell.glyph != ' ';
        // A blank shows only its background: the foreground stays, blink does not matter.
        if (cell.bg != now.bg || (shows && (cell.fg != now.fg || cell.blink != now.blink)))
            SetColours(out, now, {shows ? cell.fg : now.fg, cell.bg, shows && cell.blink});
        if (cell.glyph == '[') out += "[[";
        else out += char(cell.glyph);
    }
}

bool BlankIn(const Cell& cell, int bg) { return cell.glyph == ' ' && cell.bg == bg; }

// Where the blanks of one background that end a row begin (kColumns for none).
int BlankTail(const std::array<Cell, kColumns>& cells, int& bg) {
    bg = cells[kColumns - 1].bg;
    int start = kColumns;
    while (start > 0 && BlankIn(cells[size_t(start - 1)], bg)) --start;
    return start;
}

}  // namespace

std::string_view WithoutSauce(std::string_view bytes, int* width, bool* ice) {
    if (width) *width = 0;
    if (ice) *ice = false;
    if (bytes.size() < 128 || bytes.substr(bytes.size() - 128, 5) != "SAUCE") return bytes;
    size_t cut = bytes.size() - 128;
    const std::string_view record = bytes.substr(cut);
    if (width && uint8_t(record[94]) == 1 && uint8_t(record[95]) <= 2) *width = Word16(record, 96);
    if (ice) *ice = record[105] & 1;
    const size_t comments = uint8_t(record[104]);
    if (comments && cut >= 5 + 64 * comments && bytes.substr(cut - 5 - 64 * comments, 5) == "COMNT")
        cut -= 5 + 64 * comments;
    if (cut > 0 && bytes[cut - 1] == 0x1A) --cut;
    return bytes.substr(0, cut);
}

ConvertedArt ConvertAnsi(const std::string& file) {
    ConvertedArt result;
    int width = 0;
    bool ice = false;
    const std::string_view art = WithoutSauce(file, &width, &ice);
    if (width > kColumns)
        result.warnings.push_back("the art is " + std::to_string(width) +
                                  " columns wide (its SAUCE record): converted at 80, as the caller's screen shows it");
    if (ice)
        result.warnings.push_back("the art asks for iCE colours (bright backgrounds): the caller sees blinking cells, "
                                  "and so does the source");
    Canvas c;
    c.warnings = &result.warnings;
    Row(c, 0);
    Reader in{art, 0};
    for (int byte = in.Next(); byte >= 0; byte = in.Next()) DrawByte(c, in, byte);

    // The last row that holds anything to show.
    int last = -1;
    for (int r = 0; r < int(c.rows.size()); ++r)
        for (const Cell& cell : c.rows[size_t(r)])
            if (cell.glyph != ' ' || cell.bg != 0) last = r;
    // Art of one screen whose last rows are blanks of one colour (an erase in
    // a colour): [cleos] from where they begin, which counts no lines.
    int cleosRow = -1, cleosColumn = 0, cleosBg = 0;
    if (c.rows.size() >= size_t(kScreenRows) && last == kScreenRows - 1 && c.top == 0) {
        int r = kScreenRows - 1, bg = 0;
        int start = BlankTail(c.rows[size_t(r)], bg);
        if (start == 0 && bg != 0) {
            while (r > 0 && BlankTail(c.rows[size_t(r - 1)], cleosBg) == 0 && cleosBg == bg) --r;
            if (r > 0) start = BlankTail(c.rows[size_t(r - 1)], cleosBg);
            if (r > 0 && cleosBg == bg && start < kColumns) cleosRow = r - 1, cleosColumn = start;
            else cleosRow = r, cleosColumn = 0;
            cleosBg = bg;
        }
    }
    std::string& out = result.source;
    Colours now;
    if (c.cleared) {
        out += "[cls]";
        now = {3, 0, false};
    }
    for (int r = 0; r <= last; ++r) {
        const auto& cells = c.rows[size_t(r)];
        if (r == cleosRow) {
            WriteCells(out, now, cells, 0, cleosColumn);
            if (now.bg != cleosBg) SetColours(out, now, {now.fg, cleosBg, false});
            out += "[cleos]";
            break;
        }
        const bool wraps = c.leftByWrap[size_t(r)] && r < last;
        if (wraps) {
            WriteCells(out, now, cells, 0, kColumns);
            out += "[]";  // the wrap joins the rows; a run of equal bytes must not reach 256
            continue;
        }
        // Blanks that end the row: none written on black, erased in a colour.
        int bg = 0;
        const int tail = BlankTail(cells, bg);
        WriteCells(out, now, cells, 0, tail);
        if (tail < kColumns && bg != 0) {
            if (now.bg != bg) SetColours(out, now, {now.fg, bg, false});
            out += "[cleol]";
        }
        // The last row ends as the art does: with as many line ends as took
        // its cursor further down (each may scroll the screen).
        const int lineEnds = r < last ? 1 : std::max(0, c.row - last);
        // A line end from the screen's last row scrolls, and the row it brings
        // in takes the current background: black, as the art's own would be.
        if (lineEnds > 0 && now.bg != 0 && r + lineEnds >= kScreenRows) SetColours(out, now, {now.fg, 0, false});
        for (int i = 0; i < lineEnds; ++i) out += "\r\n";
    }
    return result;
}
