#include "terminal/Screen.h"

#include <algorithm>
#include <cerrno>
#include <curses.h>
#include <cstdlib>
#include <cwchar>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "base/Cp437.h"
#include "base/Text.h"
#include "console/Picture.h"

ScreenState screen;

void WriteOut() {
    WriteAll(STDOUT_FILENO, screen.out.data(), screen.out.size());
    screen.out.clear();
}

namespace {

// ANSI colour index of a console colour: console colours follow the PC order
// (1 blue, 4 red), ANSI the other.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The nearest of a 256-colour terminal's colours (its 6x6x6 cube and grey
// ramp) to a DOS colour: brown is 130.
int Nearest256(int colour) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const uint8_t* rgb = Palette[colour];
    int best = 16;
    long bestDistance = -1;
    const auto consider = [&](int index, int r, int g, int b) {
        const long d = long(r - rgb[0]) * (r - rgb[0]) + long(g - rgb[1]) * (g - rgb[1]) + long(b - rgb[2]) * (b - rgb[2]);
        if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = index;
    };
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) consider(16 + 36 * r + 6 * g + b, kLevels[r], kLevels[g], kLevels[b]);
    for (int k = 0; k < 24; ++k) consider(232 + k, 8 + 10 * k, 8 + 10 * k, 8 + 10 * k);
    return best;
}

// SGR codes of a foreground (base 30) or background (base 40) colour: the
// DOS colour itself where the terminal shows direct colour, the nearest of
// 256 where it has those, else the palette's, bright ones as 90-97 and
// 100-107, which every terminal measured shows bright (bold stays dark in some).
std::string ColourCode(int colour, int base) {
    switch (screen.colourForm) {
    case ColourForm::Direct: {
        const uint8_t* rgb = Palette[colour];
        return std::to_string(base + 8) + ";2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" +
               std::to_string(rgb[2]);
    }
    case ColourForm::Nearest256: return std::to_string(base + 8) + ";5;" + std::to_string(Nearest256(colour));
    case ColourForm::Palette: break;
    }
    return std::to_string(((colour & 8) ? base + 60 : base) + kAnsi[colour & 7]);
}

std::string ForegroundCode(int colour) { return ColourCode(colour, 30); }
std::string BackgroundCode(int colour) {
    if (colour == 0 && screen.defaultBackground) return "49";
    return ColourCode(colour, 40);
}

// Parameters of one SGR change each ("0", "5", "38;2;R;G;B"), sent in as
// few sequences as hold at most 10 parameters: mlterm drops a longer one.
constexpr int kSgrParameterLimit = 10;

void SendSgr(const std::vector<std::string>& groups) {
    std::string sequence;
    int count = 0;
    for (const std::string& group : groups) {
        const int parameters = 1 + int(std::count(group.begin(), group.end(), ';'));
        if (count > 0 && count + parameters > kSgrParameterLimit) {
            screen.out += "\x1b[" + sequence + "m";
            sequence.clear();
            count = 0;
        }
        sequence += (count ? ";" : "") + group;
        count += parameters;
    }
    if (count > 0) screen.out += "\x1b[" + sequence + "m";
}

}  // namespace

// Switches colours with as few bytes as the change allows: only what differs
// is sent (blink off is 25, bold off 22), a full reset only from an unknown
// state. Where colours go out as the terminal's own 16, a dark foreground
// after a bright one also clears intensity (22): the Linux console keeps
// the intensity 90-97 set when 30-37 follow.
void SetSgr(int fg, int bg) {
    if (fg == screen.sgrFg && bg == screen.sgrBg) return;
    const int oldFg = screen.sgrFg;
    const bool blink = fg >= 16 && screen.canBlink;
    const int f = fg & 15;
    std::vector<std::string> groups;
    if (oldFg < 0) {
        groups.push_back("0");
        if (blink) groups.push_back("5");
        groups.push_back(ForegroundCode(f));
        groups.push_back(BackgroundCode(bg));
    } else {
        const bool wasBlink = oldFg >= 16 && screen.canBlink;
        const int oldF = oldFg & 15;
        if (blink != wasBlink) groups.push_back(blink ? "5" : "25");
        if (ForegroundCode(f) != ForegroundCode(oldF)) {
            if (screen.colourForm == ColourForm::Palette && (oldF & 8) && !(f & 8)) groups.push_back("22");
            groups.push_back(ForegroundCode(f));
        }
        if (BackgroundCode(bg) != BackgroundCode(screen.sgrBg)) groups.push_back(BackgroundCode(bg));
    }
    SendSgr(groups);  // none: a difference the terminal cannot show (blink without blink)
    screen.sgrFg = fg;
    screen.sgrBg = bg;
}

namespace {

// The terminal row that shows a row of the model (the same but in a 24-row view).
int ViewRow(int row) { return screen.omittedRow && row > screen.omittedRow ? row - 1 : row; }

// Moves the terminal's cursor to a cell of the model.
void MoveTo(int modelRow, int column) {
    const int row = ViewRow(modelRow);
    if (screen.row == row && screen.column == column) return;
    if (screen.row == row && screen.column > column && screen.column - column <= 3)
        screen.out.append(size_t(screen.column - column), '\b');
    else if (screen.row == row && screen.column > 0)
        screen.out += "\x1b[" + std::to_string(column) + "G";
    else
        screen.out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    screen.row = row;
    screen.column = column;
}

// DEC line-drawing characters for terminals without UTF-8.
// The terminal's line-drawing set for the single lines, blocks and shades.
char LineDrawing(char32_t ch) {
    switch (ch) {
    case U'─': return 'q';
    case U'│': return 'x';
    case U'┌': return 'l';
    case U'┐': return 'k';
    case U'└': return 'm';
    case U'┘': return 'j';
    case U'┴': return 'v';
    case U'┬': return 'w';
    case U'├': return 't';
    case U'┤': return 'u';
    case U'┼': return 'n';
    case U'░': case U'▒': case U'▓': return 'a';
    case U'█': return '0';
    default: return ch >= 0x2580 && ch <= 0x259F ? 'a' : 0;  // the other blocks and quadrants
    }
}

// Where a terminal has no UTF-8, the nearest ASCII of a code-page-437
// picture. Double lines keep the four border styles apart: "=" across, "H"
// down, and where lines meet "#" for double both ways, "H" for double down,
// "+" for double across (single lines come from the line-drawing set); the
// rest as the board's table for callers without IBM characters has them.
char NearestAscii(char32_t ch) {
    static const std::array<char, 256> kNearest = [] {
        std::array<char, 256> table{};
        const char* const pictures = " oo****oooooodd*><|!PS_|^v><L-^v";  // 00-1F
        for (int b = 0; b < 32; ++b) table[size_t(b)] = pictures[b];
        for (int b = 32; b < 127; ++b) table[size_t(b)] = char(b);
        for (int b = 127; b < 256; ++b) table[size_t(b)] = WithoutIbmCharacters(uint8_t(b));
        table[0xCD] = '=';
        table[0xBA] = 'H';
        for (const int b : {0xC9, 0xBB, 0xC8, 0xBC, 0xCC, 0xB9, 0xCB, 0xCA, 0xCE}) table[size_t(b)] = '#';
        for (const int b : {0xD6, 0xB7, 0xD3, 0xBD, 0xC7, 0xB6, 0xD2, 0xD0, 0xD7}) table[size_t(b)] = 'H';
        for (const int b : {0xD5, 0xB8, 0xD4, 0xBE, 0xC6, 0xB5, 0xD1, 0xCF, 0xD8}) table[size_t(b)] = '+';
        return table;
    }();
    for (int b = 0; b < 256; ++b)
        if (Cp437ToUnicode[b] == ch) return kNearest[size_t(b)];
    return '#';
}

// A character as UTF-8, whatever the program's locale: the terminal said
// it decodes UTF-8.
void AppendUtf8(char32_t ch) {
    if (ch < 0x80) {
        screen.out += char(ch);
    } else if (ch < 0x800) {
        screen.out += char(0xC0 | (ch >> 6));
        screen.out += char(0x80 | (ch & 0x3F));
    } else {
        screen.out += char(0xE0 | (ch >> 12));
        screen.out += char(0x80 | ((ch >> 6) & 0x3F));
        screen.out += char(0x80 | (ch & 0x3F));
    }
}

// Where the font has code page 437 only (the Linux console), the nearest of
// its glyphs to a quadrant block: a quarter as the half that holds it, three
// as the full block, a diagonal as the middle shade.
char32_t InCodePage437(char32_t ch) {
    switch (ch) {
    case U'▘': case U'▝': return U'▀';
    case U'▖': case U'▗': return U'▄';
    case U'▙': case U'▛': case U'▜': case U'▟': return U'█';
    case U'▚': case U'▞': return U'▒';
    default: return ch;
    }
}

// Whether the terminal's line-drawing set has the character (terminfo's acsc).
bool InLineDrawingSet(char c) {
    for (size_t i = 0; i + 1 < screen.lineDrawingSet.size(); i += 2)
        if (screen.lineDrawingSet[i] == c) return true;
    return false;
}

void AppendCharacter(char32_t ch) {
    if (screen.codePage437Only) ch = InCodePage437(ch);
    if (screen.utf8) return AppendUtf8(ch);
    char line = LineDrawing(ch);
    if (line && !InLineDrawingSet(line)) line = 0;  // a glyph the terminal does not have: never sent
    if (bool(line) != screen.lineDrawing) {
        screen.out += line ? "\x1b(0" : "\x1b(B";
        screen.lineDrawing = bool(line);
    }
    screen.out += line ? line : ch >= 32 && ch < 127 ? char(ch) : ch == 0xA0 ? ' ' : NearestAscii(ch);
}

// The cell as it is sent. Blanks keep their foreground too, so that a copy of
// the screen (tmux capture-pane) carries the model's colours exactly.
ShownCell Normalised(char32_t ch, int fg, int bg) {
    return {ch, uint8_t(fg >= 16 && !screen.canBlink ? fg - 16 : fg), uint8_t(bg)};
}

// Without UTF-8 and without a block in the line-drawing set, a full block
// is a blank in its foreground colour: the nearest the terminal shows.
bool BlockAsBlank(char32_t ch) {
    return !screen.utf8 && (ch == U'█' || (screen.codePage437Only && InCodePage437(ch) == U'█')) && !InLineDrawingSet('0');
}

// A cell's character in its colours.
void AppendCell(char32_t ch, int fg, int bg) {
    if (BlockAsBlank(ch)) {
        SetSgr(fg & 15, fg & 15);
        screen.out += screen.lineDrawing ? "\x1b(B " : " ";
        screen.lineDrawing = false;
        return;
    }
    SetSgr(fg, bg);
    AppendCharacter(ch);
}

void PaintCell(int row, int column, const ShownCell& want) {
    ShownCell& cell = screen.shown[(row - 1) * kColumns + column - 1];
    if (cell == want || row == screen.omittedRow) return;
    MoveTo(row, column);
    AppendCell(want.ch, want.fg, want.bg);
    cell = want;
    screen.column = column == kColumns ? 0 : column + 1;  // past the last column the cursor is unknown
    if (screen.column == 0) screen.row = 0;
}

// Clears the terminal; afterwards every cell is believed blank on black
// (with back-colour erase) or unknown, so the next paint sends all of it.
void ClearTerminal() {
    screen.belowShown.assign(screen.belowShown.size(), "");
    screen.sgrFg = screen.sgrBg = -1;
    SetSgr(7, 0);
    screen.out += "\x1b[H\x1b[2J";
    screen.row = screen.column = 1;
    screen.shown.fill(screen.backColourErase ? ShownCell{} : ShownCell{U'\0', 255, 255});
}

// The size needed, wrapped at words into lines that fit the terminal's width.
void ShowSizeNotice() {
    ClearTerminal();
    std::string notice = screen.program + " needs a terminal of at least 80x" + std::to_string(screen.minimumRows) +
                         "; this one is " + std::to_string(screen.terminalColumns) + "x" +
                         std::to_string(screen.terminalRows);
    notice += screen.program == "Tallowmire" ? ". Please enlarge it." : ". Enlarge it, or press Ctrl-C to leave.";
    const std::vector<std::string> lines = WrapAtWords(notice, size_t(std::max(screen.terminalColumns, 1)));
    for (size_t row = 1; row <= lines.size() && int(row) <= screen.terminalRows; ++row)
        screen.out += "\x1b[" + std::to_string(row) + ";1H" + lines[row - 1];
    screen.row = screen.column = 0;
    screen.shown.fill(ShownCell{U'\0', 255, 255});
    WriteOut();
}

// The terminal's size in cells, as the kernel knows it, and its cell size in
// pixels where it tells (else the console's; 0 when what it tells is no size
// that cells have).
void ReadTerminalSize() {
    winsize size{};
    // A terminal that does not tell its pixels gets cells (no query for them
    // is known to leak nowhere), unless the sysop chose a picture protocol.
    const bool forced = std::getenv("TALLOWMIRE_GRAPHICS") != nullptr;
    screen.cellWidth = forced ? kCellWidth : 0;
    screen.cellHeight = forced ? kCellHeight : 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || !size.ws_col || !size.ws_row) return;
    screen.terminalRows = size.ws_row;
    screen.terminalColumns = size.ws_col;
    if (size.ws_xpixel && size.ws_ypixel) {
        screen.cellWidth = size.ws_xpixel / size.ws_col;
        screen.cellHeight = size.ws_ypixel / size.ws_row;
    }
    if (screen.cellWidth < 4 || screen.cellWidth > 64 || screen.cellHeight < 6 || screen.cellHeight > 128)
        screen.cellWidth = screen.cellHeight = 0;  // unknown, or no size cells have
}

// Sends the changed part of the framebuffer as a picture. Sixel pictures land
// at the cursor: a changed region goes to its cell, whole rows of three cells
// so that sixel bands of six pixels line up; the whole screen goes top-left
// without scrolling. Kitty pictures are sent whole, replacing the last one.
// A 24-row terminal shows the top 24 cell rows. The colours are reset first
// and the cursor hidden again after, so that no terminal frames the picture.
void PresentPixels(Console& console) {
    DirtyRect dirty = console.pixelsDirty;
    console.pixelsDirty = DirtyRect{};
    const bool full = screen.needsFullRepaint || !screen.imageShown;
    if (full) {
        ClearTerminal();
        dirty = {0, 0, kPixelWidth - 1, kPixelHeight - 1};
    }
    const int rows = std::min(kRows, screen.terminalRows);
    if (dirty.Empty() || dirty.y1 >= rows * kCellHeight) return;
    screen.out += "\x1b[0m";
    screen.sgrFg = screen.sgrBg = -1;
    if (screen.graphics == GraphicsProtocol::Kitty) {
        MoveTo(1, 1);
        screen.out += KittySequence(CutAndScale(console.pixels, 0, 0, kPixelWidth - 1, rows * kCellHeight - 1,
                                                  screen.cellWidth, screen.cellHeight),
                                      kColumns, rows, 1);
    } else {
        int firstRow = dirty.y1 / kCellHeight, lastRow = std::min(rows - 1, dirty.y2 / kCellHeight);  // 0-based
        firstRow -= firstRow % 3;
        lastRow = std::min(rows - 1, lastRow + 2 - lastRow % 3);
        const int firstColumn = dirty.x1 / kCellWidth, lastColumn = dirty.x2 / kCellWidth;
        const bool whole = full || lastRow == rows - 1;
        if (whole) {
            firstRow = 0;
            lastRow = rows - 1;
        }
        // The picture within the terminal's sixel limit: whole, only its own
        // area and the padding that centres it; a change, only its cells.
        IndexedImage image = whole ? WholePicture(console.pixels, screen.cellWidth, screen.cellHeight, SixelScale())
                                   : CutAndScale(console.pixels, firstColumn * kCellWidth, firstRow * kCellHeight,
                                                 (lastColumn + 1) * kCellWidth - 1, (lastRow + 1) * kCellHeight - 1,
                                                 screen.cellWidth, screen.cellHeight, SixelScale());
        if (whole && image.height > rows * screen.cellHeight) {  // a 24-row terminal: the top 24 rows
            image.height = rows * screen.cellHeight;
            image.pixels.resize(size_t(image.width) * size_t(image.height));
        }
        if (whole) {
            screen.out += "\x1b[?80h";
        } else {
            screen.out += "\x1b[?80l";
            MoveTo(firstRow + 1, firstColumn + 1);
        }
        screen.out += SixelSequence(image);
        if (whole) screen.out += "\x1b[?80l";
        screen.row = screen.column = 0;  // where the picture left it is not certain
    }
    screen.out += screen.hideCursor;
    ParkCursor();
    screen.imageShown = true;
    screen.needsFullRepaint = false;
    WriteOut();
}

bool BlankCell(const ShownCell& cell) { return (cell.ch == U' ' || cell.ch == 0xA0) && cell.bg == 0; }

// Chooses the row a 24-row view leaves out, from what each row will show;
// a new choice repaints everything.
void ChooseView(const std::array<ShownCell, kRows * kColumns>& want, int cursorRow) {
    int omitted = 0;
    if (screen.terminalRows < kRows) {
        std::array<bool, kRows> blank{};
        for (int row = 1; row <= kRows; ++row) {
            blank[row - 1] = true;
            for (int column = 1; column <= kColumns && blank[row - 1]; ++column)
                blank[row - 1] = BlankCell(want[(row - 1) * kColumns + column - 1]);
        }
        omitted = screen.followsCaller ? CallerViewOmits(cursorRow, screen.omittedRow)
                                       : ChooseOmittedRow(blank, cursorRow, screen.omittedRow);
        if (screen.followsCaller) screen.showedFewerRows = true;
    }
    if (omitted != screen.omittedRow) screen.needsFullRepaint = true;
    screen.omittedRow = omitted;
}

// A line of text for the rows under the model: cut to the terminal's width,
// characters beyond ASCII as ? where the terminal takes no UTF-8.
std::string FittedLine(const std::string& line) {
    std::string fitted;
    int shown = 0;
    for (size_t at = 0; at < line.size() && shown < screen.terminalColumns - 1;) {
        size_t length = 1;
        const unsigned char lead = line[at];
        if (lead >= 0xC0) length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        length = std::min(length, line.size() - at);
        if (lead < 0x20 || lead == 0x7F) fitted += '?';  // no control byte reaches the terminal
        else fitted += lead < 0x80 || screen.utf8 ? line.substr(at, length) : "?";
        at += lead < 0x80 ? 1 : length;
        ++shown;
    }
    return fitted;
}

// The rows under the model's 25 on a taller terminal: each row whose line
// changed is erased and written again in the terminal's plain colours.
void PaintBelow() {
    const int rows = std::max(screen.terminalRows - kRows, 0);
    screen.belowShown.resize(size_t(rows));
    for (int index = 0; index < rows; ++index) {
        const std::string line = size_t(index) < screen.below.size() ? FittedLine(screen.below[size_t(index)]) : "";
        if (line == screen.belowShown[size_t(index)]) continue;
        screen.out += "\x1b[" + std::to_string(kRows + 1 + index) + ";1H\x1b[0m\x1b[K" + line;
        screen.sgrFg = screen.sgrBg = -1;
        screen.row = screen.column = 0;
        screen.belowShown[size_t(index)] = line;
    }
}

}  // namespace

// Pictures only where the picture fits at 1x or more: smaller cells (xterm's
// 6x13) show cells, which are legible there.
bool PixelsShown() {
    if (screen.graphics == GraphicsProtocol::Cells || screen.cellWidth < kCellWidth || screen.cellHeight < kCellHeight)
        return false;
    return screen.graphics != GraphicsProtocol::Sixel || SixelScale() >= 1;  // else the cell title
}

int SixelScale() { return PictureScale(screen.cellWidth, screen.cellHeight, screen.sixelWidth, screen.sixelHeight); }

// A terminal that cannot hide its cursor (TERM=vt100 has no civis) gets it
// where it shows least: the last cell of the bottom row.
void ParkCursor() {
    if (!screen.hideCursor.empty()) return;
    MoveTo(screen.omittedRow == kRows ? kRows - 1 : kRows, kColumns);
}

int CallerViewOmits(int cursorRow, int current) {
    if (cursorRow >= kRows) return 1;                 // the top row has scrolled off
    if (current == 1 && cursorRow > 1) return 1;     // ... and stays off until the display comes home
    return kRows;
}

int ChooseOmittedRow(const std::array<bool, kRows>& blank, int cursorRow, int current) {
    if (current >= 1 && current <= kRows && blank[current - 1]) return current;
    for (int row = std::min(cursorRow, kRows + 1) - 1; row >= 1; --row)
        if (blank[row - 1]) return row;
    for (int row = kRows; row >= 1; --row)
        if (blank[row - 1]) return row;
    return cursorRow == 1 ? kRows : 1;
}

void Present(Console& console) {
    if (screen.tooSmall) return ShowSizeNotice();
    const bool graphics = console.mode == ScreenMode::Graphics;
    if (graphics && PixelsShown()) return PresentPixels(console);
    if (screen.imageShown) {
        // Back to text: the picture goes with a full clear.
        if (screen.graphics == GraphicsProtocol::Kitty) screen.out += "\x1b_Ga=d,d=A,q=2\x1b\\";
        screen.imageShown = false;
        screen.needsFullRepaint = true;
    }
    const DirtyRect dirty = console.pixelsDirty;
    if (graphics) console.pixelsDirty = DirtyRect{};
    static std::array<ShownCell, kRows * kColumns> want;
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            ShownCell& cell = want[(row - 1) * kColumns + column - 1];
            if (!graphics) {
                const Cell& c = CellAt(console, row, column);
                cell = Normalised(Cp437ToUnicode[c.ch], c.fg, c.bg & 7);
                continue;
            }
            CellLook& look = screen.graphicsCells[(row - 1) * kColumns + column - 1];
            const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
            const bool touched = !(x0 + kCellWidth - 1 < dirty.x1 || x0 > dirty.x2 || y0 + kCellHeight - 1 < dirty.y1 ||
                                   y0 > dirty.y2);
            if (screen.needsFullRepaint || touched) look = LookOfCell(console, row, column);
            cell = Normalised(look.ch, look.fg, look.bg);
        }
    ChooseView(want, CursorRow(console));
    if (screen.needsFullRepaint) ClearTerminal();
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column)
            PaintCell(row, column, want[(row - 1) * kColumns + column - 1]);
    PaintBelow();
    ParkCursor();
    screen.needsFullRepaint = false;
    WriteOut();
}

void CheckSize() {
    ReadTerminalSize();
    screen.tooSmall = screen.terminalRows < screen.minimumRows || screen.terminalColumns < kColumns;
    screen.needsFullRepaint = true;
}

void PrintFinalScreen(const Console& console, const std::string& start, bool eraseLines) {
    int last = console.row - 1;
    for (int row = kRows; row > last; --row) {
        bool blank = true;
        for (int column = 1; column <= kColumns && blank; ++column) blank = CellAt(console, row, column).ch == ' ';
        if (!blank) last = row;
    }
    screen.out = start;
    // Every cell of every row written, black as an explicit black: the screen
    // keeps its colours on a terminal of any background, and a reset before
    // each line end gives the shell its own colours back.
    for (int row = 1; row <= last; ++row) {
        const int end = kColumns;
        screen.sgrFg = screen.sgrBg = -1;
        if (eraseLines) screen.out += "\x1b[K";
        for (int column = 1; column <= end; ++column) {
            const Cell& cell = CellAt(console, row, column);
            AppendCell(Cp437ToUnicode[cell.ch], cell.fg, cell.bg & 7);
        }
        if (screen.lineDrawing) screen.out += "\x1b(B";
        screen.lineDrawing = false;
        screen.out += "\x1b[0m\r\n";
    }
    WriteOut();
}

