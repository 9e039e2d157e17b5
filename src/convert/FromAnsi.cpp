#include "convert/FromAnsi.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "board/DisplayFiles.h"
#include "board/Player.h"
#include "mecca/Compiler.h"
#include "mecca/Decompiler.h"
#include "mecca/SourceWords.h"

namespace {

struct ArtCell {
    uint8_t glyph = ' ';
    uint8_t fg = 7, bg = 0;
    bool blink = false;
};

// The art as the caller's screen shows it, on a canvas as tall as the art:
// the rows that scrolled off above the screen, then the screen's 25.
struct Canvas {
    std::vector<std::array<ArtCell, kColumns>> rows;
    std::vector<bool> leftByWrap;  // the row was left by the column-80 wrap, not a line end
    int top = 0;                   // the canvas row the screen starts at
    int row = 0;                   // the canvas row the cursor ends on
    bool cleared = false;
};

std::array<ArtCell, kColumns> CanvasRow(const std::array<::Cell, kColumns>& cells) {
    std::array<ArtCell, kColumns> row;
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = {cells[i].ch, uint8_t(cells[i].fg & 15), uint8_t(cells[i].bg & 7), cells[i].fg >= 16};
    return row;
}

// The board plays the raw art to the caller, More prompts left out: the
// output stage reads its tabs, AVATAR codes and runs, the caller's terminal
// draws the rest, and what scrolls off is kept.
Console Play(const std::string& art, ScreenHistory& history) {
    Console console;
    history.rowLimit = kArtRowLimit - kRows;
    BoardOptions options;
    options.morePrompts = false;
    options.history = &history;
    options.readLimit = art.size() + 1;
    options.sendLimit = 256 * art.size() + 4096;  // a run may send 255 bytes for its 3
    options.caller.now = 1;                        // art shows no clock
    PlayDisplay(console, DisplayBytes("art", art, true), options);
    return console;
}

Canvas Draw(const std::string& art, bool& tooTall) {
    ScreenHistory history;
    const Console console = Play(art, history);
    tooTall = history.tooTall;
    Canvas c;
    for (const ScreenHistory::Row& gone : history.scrolledOff) {
        c.rows.push_back(CanvasRow(gone.cells));
        c.leftByWrap.push_back(gone.leftByWrap);
    }
    c.top = int(c.rows.size());
    for (int r = 1; r <= kRows; ++r) {
        std::array<::Cell, kColumns> cells;
        std::copy_n(&CellAt(console, r, 1), kColumns, cells.begin());
        c.rows.push_back(CanvasRow(cells));
        c.leftByWrap.push_back(history.leftByWrap[size_t(r - 1)]);
    }
    c.row = c.top + console.row - 1;
    c.cleared = history.cleared;
    return c;
}

// Where the cursor is once the board has played art: "row R, column C" of
// the canvas.
std::string WhereInCanvas(const std::string& art) {
    ScreenHistory history;
    const Console console = Play(art, history);
    const int row = int(history.scrolledOff.size()) + console.row, column = std::min(console.column, kColumns);
    return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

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

// The colours a blank at col is written in: it shows only its background,
// so it takes the foreground of the character after its blanks (on the same
// background), which then needs no colour word of its own.
Colours BlankColours(const std::array<ArtCell, kColumns>& cells, int col, int to, const Colours& now) {
    const uint8_t bg = cells[size_t(col)].bg;
    int next = col;
    while (next < to && cells[size_t(next)].glyph == ' ' && cells[size_t(next)].bg == bg) ++next;
    if (next < to && cells[size_t(next)].bg == bg) return {cells[size_t(next)].fg, bg, cells[size_t(next)].blink};
    return {now.fg, bg, false};
}

void WriteCells(std::string& out, Colours& now, const std::array<ArtCell, kColumns>& cells, int from, int to) {
    for (int col = from; col < to; ++col) {
        const ArtCell& cell = cells[size_t(col)];
        const bool shows = cell.glyph != ' ';
        // A blank shows only its background: the foreground stays, blink does not matter.
        if (!shows && cell.bg != now.bg) SetColours(out, now, BlankColours(cells, col, to, now));
        else if (shows && (cell.bg != now.bg || cell.fg != now.fg || cell.blink != now.blink))
            SetColours(out, now, {cell.fg, cell.bg, cell.blink});
        if (cell.glyph == '[') out += "[[";
        else out += char(cell.glyph);
    }
}

bool BlankIn(const ArtCell& cell, int bg) { return cell.glyph == ' ' && cell.bg == bg; }

// Where the blanks of one background that end a row begin (kColumns for none).
int BlankTail(const std::array<ArtCell, kColumns>& cells, int& bg) {
    bg = cells[kColumns - 1].bg;
    int start = kColumns;
    while (start > 0 && BlankIn(cells[size_t(start - 1)], bg)) --start;
    return start;
}

}  // namespace

namespace {

// Reading: the art without its SAUCE record, drawn on the canvas; what the
// record says, and the board's own codes met in the art, as warnings.
bool ReadArt(const std::string& file, ConvertedArt& result, Canvas& canvas) {
    int width = 0;
    bool ice = false;
    const std::string_view art = WithoutSauce(file, &width, &ice);
    if (width > kColumns)
        result.warnings.push_back("the art is " + std::to_string(width) +
                                  " columns wide (its SAUCE record): converted at 80, as the caller's screen shows it");
    if (ice)
        result.warnings.push_back("the art asks for iCE colours (bright backgrounds): the caller sees blinking cells, "
                                  "and so does the source");
    if (art.size() > kArtByteLimit) {
        result.error = "the art is larger than 1 MiB: not converted";
        return false;
    }
    const std::string drawn(art);
    bool tooTall = false;
    canvas = Draw(drawn, tooTall);
    if (tooTall) {
        result.error = "the art is taller than " + std::to_string(kArtRowLimit) + " rows: not converted";
        return false;
    }
    // Bytes the board reads as codes of its own: said once each, in the order the art has them.
    std::vector<std::pair<size_t, std::string>> codes;
    for (const auto& [byte, what] : {std::pair{'\x16', "byte 16 is an AVATAR code to the board"},
                                     std::pair{'\x19', "byte 19 is a run to the board"}})
        if (const size_t at = drawn.find(byte); at != std::string::npos)
            codes.emplace_back(at, WhereInCanvas(drawn.substr(0, at)) + ": " + what + ", shown as the board shows the raw file");
    std::sort(codes.begin(), codes.end());
    for (auto& code : codes) result.warnings.push_back(std::move(code.second));
    return true;
}

// Analysis: the last row that holds anything to show, and for art of one
// screen whose last rows are blanks of one colour (an erase in a colour),
// where [cleos] takes over (it counts no lines).
struct Layout {
    int last = -1;
    int cleosRow = -1, cleosColumn = 0, cleosBg = 0;
};

Layout Analyse(const Canvas& c) {
    Layout l;
    for (int r = 0; r < int(c.rows.size()); ++r)
        for (const ArtCell& cell : c.rows[size_t(r)])
            if (cell.glyph != ' ' || cell.bg != 0) l.last = r;
    if (c.rows.size() < size_t(kRows) || l.last != kRows - 1 || c.top != 0) return l;
    int r = kRows - 1, bg = 0;
    int start = BlankTail(c.rows[size_t(r)], bg);
    if (start != 0 || bg == 0) return l;
    while (r > 0 && BlankTail(c.rows[size_t(r - 1)], l.cleosBg) == 0 && l.cleosBg == bg) --r;
    if (r > 0) start = BlankTail(c.rows[size_t(r - 1)], l.cleosBg);
    if (r > 0 && l.cleosBg == bg && start < kColumns) l.cleosRow = r - 1, l.cleosColumn = start;
    else l.cleosRow = r, l.cleosColumn = 0;
    l.cleosBg = bg;
    return l;
}

// Writing: the canvas row by row.
std::string WriteCanvas(const Canvas& c, const Layout& l) {
    std::string out;
    Colours now;
    if (c.cleared) {
        out += "[cls]";
        now = {kAttributeAfterClear, 0, false};  // the colour a clear leaves: the source says no other
    }
    for (int r = 0; r <= l.last; ++r) {
        const auto& cells = c.rows[size_t(r)];
        // A row the wrap reached keeps its first cell: only a glyph there
        // makes the wrap happen (a line end or an erase would cancel it).
        const int first = r > 0 && c.leftByWrap[size_t(r - 1)] ? 1 : 0;
        if (r == l.cleosRow) {
            WriteCells(out, now, cells, 0, std::max(first, l.cleosColumn));
            if (now.bg != l.cleosBg) SetColours(out, now, {now.fg, l.cleosBg, false});
            out += "[cleos]";
            break;
        }
        if (c.leftByWrap[size_t(r)] && r < l.last) {
            WriteCells(out, now, cells, 0, kColumns);
            out += "[]";  // the wrap joins the rows; a run of equal bytes must not reach 256
            continue;
        }
        // Blanks that end the row: none written on black, erased in a colour.
        int bg = 0;
        const int tail = std::max(first, BlankTail(cells, bg));
        WriteCells(out, now, cells, 0, tail);
        if (tail < kColumns && bg != 0) {
            if (now.bg != bg) SetColours(out, now, {now.fg, bg, false});
            out += "[cleol]";
        }
        // The last row ends as the art does: with as many line ends as took
        // its cursor further down (each may scroll the screen).
        const int lineEnds = r < l.last ? 1 : std::max(0, c.row - l.last);
        // A line end from the screen's last row scrolls, and the row it brings
        // in takes the current background: black, as the art's own would be.
        if (lineEnds > 0 && now.bg != 0 && r + lineEnds >= kRows) SetColours(out, now, {now.fg, 0, false});
        for (int i = 0; i < lineEnds; ++i) out += "\r\n";
    }
    return out;
}

}  // namespace

ConvertedArt ConvertAnsi(const std::string& file) {
    ConvertedArt result;
    Canvas canvas;
    if (!ReadArt(file, result, canvas)) return result;
    const std::string source = WriteCanvas(canvas, Analyse(canvas));
    // Lines a person can edit, which compile to the very same bytes.
    MeccaRun run;
    result.source = EditableForm(source, CompileMecca(run, {"art.mec", InMemory(source)}, NoFiles).bytes);
    return result;
}
