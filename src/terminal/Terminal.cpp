#include "terminal/Terminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include "console/Cp437.h"
#include "console/Failure.h"
#include "console/FrontEnd.h"
#include "terminal/CellArt.h"
#include "terminal/Graphics.h"
#include "terminal/Keys.h"

namespace {

// What the terminal is believed to show in one cell.
struct ShownCell {
    char32_t ch = U' ';
    uint8_t fg = 7;  // 16-31 blinking
    uint8_t bg = 0;
    bool operator==(const ShownCell&) const = default;
};

// What the front-end knows about the terminal it drives.
struct TerminalState {
    bool open = false;
    bool utf8 = true;
    bool sixteenColours = true;  // false: bright colours shown as bold
    bool canBlink = false;
    bool backColourErase = false;
    bool tooSmall = false;
    bool needsFullRepaint = true;
    GraphicsProtocol graphics = GraphicsProtocol::Cells;
    int cellWidth = kCellWidth, cellHeight = kCellHeight;  // the terminal's cell size in pixels
    bool imageShown = false;                               // a picture covers the screen
    WINDOW* input = nullptr;  // a window that is never drawn: keys are read through it
    std::array<ShownCell, kRows * kColumns> shown{};
    int row = 0, column = 0;  // terminal cursor, 0 when unknown
    int sgrFg = -1, sgrBg = -1;  // current colours; -1 when unknown
    bool lineDrawing = false;    // DEC line-drawing character set selected
    std::string out;             // bytes waiting to be written
    std::array<CellLook, kRows * kColumns> graphicsCells{};
    timespec nextStep{};   // pacing of animation steps
    timespec lastFrame{};  // when the last animation frame was sent
    termios saved{};
    bool savedValid = false;
};

TerminalState terminal;
// Written by signal handlers only; a prebuilt sequence that restores the screen.
char restoreSequence[256];
size_t restoreLength = 0;

// ANSI colour index of a console colour: console colours follow the PC order
// (1 blue, 4 red), ANSI the other.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void WriteOut() {
    const char* data = terminal.out.data();
    size_t left = terminal.out.size();
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the terminal is gone; reading will notice
        data += n;
        left -= size_t(n);
    }
    terminal.out.clear();
}

// SGR parameters for a colour pair, in a form that holds on its own.
std::string SgrParameters(int fg, int bg) {
    std::string p;
    const bool blink = fg >= 16 && terminal.canBlink;
    fg &= 15;
    if (blink) p += ";5";
    if (terminal.sixteenColours) {
        p += ";" + std::to_string(((fg & 8) ? 90 : 30) + kAnsi[fg & 7]);
        p += ";" + std::to_string(((bg & 8) ? 100 : 40) + kAnsi[bg & 7]);
    } else {
        if (fg & 8) p += ";1";
        p += ";" + std::to_string(30 + kAnsi[fg & 7]) + ";" + std::to_string(40 + kAnsi[bg & 7]);
    }
    return p;
}

// Switches colours with as few bytes as the change allows: only what differs
// is sent (blink off is 25, bold off 22), a full reset only from an unknown state.
void SetSgr(int fg, int bg) {
    if (fg == terminal.sgrFg && bg == terminal.sgrBg) return;
    const int oldFg = terminal.sgrFg;
    std::string p;
    if (oldFg < 0) {
        p = "0" + SgrParameters(fg, bg);
    } else {
        const bool blink = fg >= 16 && terminal.canBlink, wasBlink = oldFg >= 16 && terminal.canBlink;
        if (blink != wasBlink) p += blink ? ";5" : ";25";
        const int f = fg & 15, oldF = oldFg & 15;
        if (terminal.sixteenColours) {
            if (f != oldF) p += ";" + std::to_string(((f & 8) ? 90 : 30) + kAnsi[f & 7]);
            if (bg != terminal.sgrBg) p += ";" + std::to_string(((bg & 8) ? 100 : 40) + kAnsi[bg & 7]);
        } else {
            if ((f & 8) != (oldF & 8)) p += (f & 8) ? ";1" : ";22";
            if ((f & 7) != (oldF & 7)) p += ";" + std::to_string(30 + kAnsi[f & 7]);
            if ((bg & 7) != (terminal.sgrBg & 7)) p += ";" + std::to_string(40 + kAnsi[bg & 7]);
        }
        if (p.empty()) {  // a difference the terminal cannot show (blink without blink)
            terminal.sgrFg = fg;
            terminal.sgrBg = bg;
            return;
        }
        p.erase(0, 1);
    }
    terminal.out += "\x1b[" + p + "m";
    terminal.sgrFg = fg;
    terminal.sgrBg = bg;
}

void MoveTo(int row, int column) {
    if (terminal.row == row && terminal.column == column) return;
    if (terminal.row == row && terminal.column > column && terminal.column - column <= 3)
        terminal.out.append(size_t(terminal.column - column), '\b');
    else if (terminal.row == row && terminal.column > 0)
        terminal.out += "\x1b[" + std::to_string(column) + "G";
    else
        terminal.out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    terminal.row = row;
    terminal.column = column;
}

// DEC line-drawing characters for terminals without UTF-8.
char LineDrawing(char32_t ch) {
    switch (ch) {
    case U'─': case U'═': return 'q';
    case U'│': case U'║': return 'x';
    case U'┌': case U'╔': case U'╒': case U'╓': return 'l';
    case U'┐': case U'╗': case U'╕': case U'╖': return 'k';
    case U'└': case U'╚': case U'╘': case U'╙': return 'm';
    case U'┘': case U'╝': case U'╛': case U'╜': return 'j';
    case U'┴': case U'╩': case U'╧': case U'╨': return 'v';
    case U'┬': case U'╦': case U'╤': case U'╥': return 'w';
    case U'├': case U'╠': case U'╞': case U'╟': return 't';
    case U'┤': case U'╣': case U'╡': case U'╢': return 'u';
    case U'┼': case U'╬': case U'╪': case U'╫': return 'n';
    case U'░': case U'▒': case U'▓': return 'a';
    case U'█': return '0';
    default: return 0;
    }
}

void AppendCharacter(char32_t ch) {
    if (terminal.utf8) {
        char buffer[8];
        mbstate_t state{};
        const size_t n = wcrtomb(buffer, wchar_t(ch), &state);
        if (n != size_t(-1)) terminal.out.append(buffer, n);
        else terminal.out += '?';
        return;
    }
    const char line = LineDrawing(ch);
    if (bool(line) != terminal.lineDrawing) {
        terminal.out += line ? "\x1b(0" : "\x1b(B";
        terminal.lineDrawing = bool(line);
    }
    terminal.out += line ? line : ch >= 32 && ch < 127 ? char(ch) : ch == 0xA0 ? ' ' : '?';
}

// The cell as it is sent. Blanks keep their foreground too, so that a copy of
// the screen (tmux capture-pane) carries the model's colours exactly.
ShownCell Normalised(char32_t ch, int fg, int bg) {
    return {ch, uint8_t(fg >= 16 && !terminal.canBlink ? fg - 16 : fg), uint8_t(bg)};
}

void PaintCell(int row, int column, const ShownCell& want) {
    ShownCell& cell = terminal.shown[(row - 1) * kColumns + column - 1];
    if (cell == want) return;
    MoveTo(row, column);
    SetSgr(want.fg, want.bg);
    AppendCharacter(want.ch);
    cell = want;
    terminal.column = column == kColumns ? 0 : column + 1;  // past the last column the cursor is unknown
    if (terminal.column == 0) terminal.row = 0;
}

// Clears the terminal; afterwards every cell is believed blank on black
// (with back-colour erase) or unknown, so the next paint sends all of it.
void ClearTerminal() {
    terminal.sgrFg = terminal.sgrBg = -1;
    SetSgr(7, 0);
    terminal.out += "\x1b[H\x1b[2J";
    terminal.row = terminal.column = 1;
    terminal.shown.fill(terminal.backColourErase ? ShownCell{} : ShownCell{U'\0', 255, 255});
}

void ShowSizeNotice() {
    ClearTerminal();
    const std::string notice = "Tallowmire needs a terminal of 80x25; this one is " + std::to_string(COLS) + "x" +
                               std::to_string(LINES) + ". Please enlarge it.";
    terminal.out += notice.substr(0, size_t(std::max(COLS, 1)));
    terminal.row = terminal.column = 0;
    terminal.shown.fill(ShownCell{U'\0', 255, 255});
    WriteOut();
}

// The terminal's cell size in pixels, where it tells; else the console's.
void ReadCellSize() {
    winsize size{};
    terminal.cellWidth = kCellWidth;
    terminal.cellHeight = kCellHeight;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col && size.ws_row && size.ws_xpixel && size.ws_ypixel) {
        terminal.cellWidth = size.ws_xpixel / size.ws_col;
        terminal.cellHeight = size.ws_ypixel / size.ws_row;
    }
}

// Sends the changed part of the framebuffer as a picture. Sixel pictures land
// at the cursor: a changed region goes to its cell, whole rows of three cells
// so that sixel bands of six pixels line up; the whole screen goes top-left
// without scrolling. Kitty pictures are sent whole, replacing the last one.
void PresentPixels(Console& console) {
    DirtyRect dirty = console.pixelsDirty;
    console.pixelsDirty = DirtyRect{};
    const bool full = terminal.needsFullRepaint || !terminal.imageShown;
    if (full) {
        ClearTerminal();
        dirty = {0, 0, kPixelWidth - 1, kPixelHeight - 1};
    }
    if (dirty.Empty()) return;
    if (terminal.graphics == GraphicsProtocol::Kitty) {
        MoveTo(1, 1);
        terminal.out += KittySequence(CutAndScale(console.pixels, 0, 0, kPixelWidth - 1, kPixelHeight - 1,
                                                  terminal.cellWidth, terminal.cellHeight),
                                      kColumns, kRows, 1);
    } else {
        int firstRow = dirty.y1 / kCellHeight, lastRow = dirty.y2 / kCellHeight;  // 0-based
        firstRow -= firstRow % 3;
        lastRow = std::min(kRows - 1, lastRow + 2 - lastRow % 3);
        const int firstColumn = dirty.x1 / kCellWidth, lastColumn = dirty.x2 / kCellWidth;
        const bool whole = full || lastRow == kRows - 1;
        if (whole) {
            firstRow = 0;
            lastRow = kRows - 1;
        }
        const IndexedImage image = CutAndScale(console.pixels, firstColumn * kCellWidth, firstRow * kCellHeight,
                                               (lastColumn + 1) * kCellWidth - 1, (lastRow + 1) * kCellHeight - 1,
                                               terminal.cellWidth, terminal.cellHeight);
        if (whole) {
            terminal.out += "\x1b[?80h";
        } else {
            terminal.out += "\x1b[?80l";
            MoveTo(firstRow + 1, firstColumn + 1);
        }
        terminal.out += SixelSequence(image);
        if (whole) terminal.out += "\x1b[?80l";
        terminal.row = terminal.column = 0;  // where the picture left it is not certain
    }
    terminal.imageShown = true;
    terminal.needsFullRepaint = false;
    WriteOut();
}

void Present(Console& console) {
    if (terminal.tooSmall) return ShowSizeNotice();
    const bool graphics = console.mode == ScreenMode::Graphics;
    if (graphics && terminal.graphics != GraphicsProtocol::Cells) return PresentPixels(console);
    if (terminal.imageShown) {
        // Back to text: the picture goes with a full clear.
        if (terminal.graphics == GraphicsProtocol::Kitty) terminal.out += "\x1b_Ga=d,d=A,q=2\x1b\\";
        terminal.imageShown = false;
        terminal.needsFullRepaint = true;
    }
    if (terminal.needsFullRepaint) ClearTerminal();
    const DirtyRect dirty = console.pixelsDirty;
    if (graphics) console.pixelsDirty = DirtyRect{};
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            if (!graphics) {
                const Cell& cell = CellAt(console, row, column);
                PaintCell(row, column, Normalised(Cp437ToUnicode[cell.ch], cell.fg, cell.bg & 7));
                continue;
            }
            CellLook& look = terminal.graphicsCells[(row - 1) * kColumns + column - 1];
            const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
            const bool touched = !(x0 + kCellWidth - 1 < dirty.x1 || x0 > dirty.x2 || y0 + kCellHeight - 1 < dirty.y1 ||
                                   y0 > dirty.y2);
            if (terminal.needsFullRepaint || touched) look = LookOfCell(console, row, column);
            PaintCell(row, column, Normalised(look.ch, look.fg, look.bg));
        }
    terminal.needsFullRepaint = false;
    WriteOut();
}

void CheckSize() {
    const bool small = LINES < kRows || COLS < kColumns;
    ReadCellSize();
    terminal.needsFullRepaint = true;
    terminal.tooSmall = small;
}

// True when standard input has hung up or reached its end.
bool InputGone(short revents) {
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    int pending = 0;
    return (revents & POLLIN) && ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0;
}

// One key from ncurses without waiting; false when none is there.
bool TakeKey(Console& console) {
    wint_t value;
    const int kind = wget_wch(terminal.input, &value);
    if (kind == ERR) return false;
    if (kind == KEY_CODE_YES && value == KEY_RESIZE) {
        CheckSize();
        untouchwin(terminal.input);  // ncurses must never draw over our screen
        Present(console);
        return false;
    }
    if (terminal.tooSmall) return false;  // nothing can be seen: keys would land blind
    std::string key = ConsoleKey(value, kind == KEY_CODE_YES);
    if (key.empty()) return false;
    console.keys.push_back(std::move(key));
    return true;
}

void BuildRestoreSequence() {
    std::string s;
    for (const char* cap : {exit_attribute_mode, cursor_normal, exit_ca_mode})
        if (cap && cap != (char*)-1) s += cap;
    restoreLength = std::min(s.size(), sizeof restoreSequence);
    std::memcpy(restoreSequence, s.data(), restoreLength);
}

// Async-signal-safe: restore the terminal and end with 128 + the signal.
void OnFatalSignal(int sig) {
    if (restoreLength) {
        ssize_t ignored = write(STDOUT_FILENO, restoreSequence, restoreLength);
        (void)ignored;
    }
    if (terminal.savedValid) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    _exit(128 + sig);
}

void InstallSignals() {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

double Seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }

timespec Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// Prints the model's text screen on the normal screen, so that it stays
// visible after the program ends, with the cursor on the row below it.
void PrintFinalScreen(const Console& console) {
    int last = console.row - 1;
    for (int row = kRows; row > last; --row) {
        bool blank = true;
        for (int column = 1; column <= kColumns && blank; ++column) blank = CellAt(console, row, column).ch == ' ';
        if (!blank) last = row;
    }
    terminal.out = "\x1b[H\x1b[2J";
    for (int row = 1; row <= last; ++row) {
        int end = kColumns;
        while (end > 0 && CellAt(console, row, end).ch == ' ' && (CellAt(console, row, end).bg & 7) == 0) --end;
        terminal.sgrFg = terminal.sgrBg = -1;
        for (int column = 1; column <= end; ++column) {
            const Cell& cell = CellAt(console, row, column);
            SetSgr(cell.fg, cell.bg & 7);
            AppendCharacter(Cp437ToUnicode[cell.ch]);
        }
        if (terminal.lineDrawing) terminal.out += "\x1b(B";
        terminal.lineDrawing = false;
        terminal.out += "\x1b[0m\r\n";
    }
    WriteOut();
}

// Key sequences that terminals send besides the ones terminfo names.
void DefineExtraKeys() {
    const struct {
        const char* sequence;
        int key;
    } keys[] = {
        {"\x1b[A", KEY_UP},     {"\x1b[B", KEY_DOWN},   {"\x1b[C", KEY_RIGHT},  {"\x1b[D", KEY_LEFT},
        {"\x1bOA", KEY_UP},     {"\x1bOB", KEY_DOWN},   {"\x1bOC", KEY_RIGHT},  {"\x1bOD", KEY_LEFT},
        {"\x1b[H", KEY_HOME},   {"\x1b[F", KEY_END},    {"\x1bOH", KEY_HOME},   {"\x1bOF", KEY_END},
        {"\x1b[1~", KEY_HOME},  {"\x1b[4~", KEY_END},   {"\x1b[7~", KEY_HOME},  {"\x1b[8~", KEY_END},
        {"\x1b[2~", KEY_IC},    {"\x1b[3~", KEY_DC},    {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
        {"\x1bOP", KEY_F(1)},   {"\x1bOQ", KEY_F(2)},   {"\x1bOR", KEY_F(3)},   {"\x1bOS", KEY_F(4)},
        {"\x1b[11~", KEY_F(1)}, {"\x1b[12~", KEY_F(2)}, {"\x1b[13~", KEY_F(3)}, {"\x1b[14~", KEY_F(4)},
        {"\x1b[15~", KEY_F(5)}, {"\x1b[17~", KEY_F(6)}, {"\x1b[18~", KEY_F(7)}, {"\x1b[19~", KEY_F(8)},
        {"\x1b[20~", KEY_F(9)}, {"\x1b[21~", KEY_F(10)}, {"\x1b[23~", KEY_F(11)}, {"\x1b[24~", KEY_F(12)},
        {"\x1b[[A", KEY_F(1)},  {"\x1b[[B", KEY_F(2)},  {"\x1b[[C", KEY_F(3)},  {"\x1b[[D", KEY_F(4)},
        {"\x1b[[E", KEY_F(5)},  {"\x1bOM", KEY_ENTER},
    };
    for (const auto& k : keys)
        if (key_defined(k.sequence) == 0) define_key(k.sequence, k.key);
}

}  // namespace

void TerminalOpen(Console& console) {
    std::setlocale(LC_ALL, "");
    terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (tcgetattr(STDIN_FILENO, &terminal.saved) == 0) terminal.savedValid = true;
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    InstallSignals();
    std::string typedAhead;
    terminal.graphics = DetectGraphics(STDIN_FILENO, STDOUT_FILENO, typedAhead);
    if (!newterm(nullptr, stdout, stdin)) throw RunFailure("cannot use this terminal");
    terminal.open = true;
    BuildRestoreSequence();
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Ctrl-S and Ctrl-Q are keys here, not flow control that freezes the screen.
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~tcflag_t(IXON);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    def_prog_mode();
    // Keys are read through a window that is never drawn; the screen is ours.
    terminal.input = newwin(1, 1, 0, 0);
    keypad(terminal.input, TRUE);
    nodelay(terminal.input, TRUE);
    DefineExtraKeys();
    // Keys typed while the terminal was being asked come first, in order.
    for (auto ch = typedAhead.rbegin(); ch != typedAhead.rend(); ++ch) ungetch((unsigned char)*ch);
    wrefresh(terminal.input);  // ncurses' one and only update: the initial clear
    untouchwin(terminal.input);
    if (has_colors()) start_color();
    terminal.sixteenColours = COLORS >= 16;
    const char* blink = tigetstr((char*)"blink");
    terminal.canBlink = blink && blink != (char*)-1;
    terminal.backColourErase = tigetflag((char*)"bce") == 1;
    curs_set(0);  // no hardware cursor; through ncurses, so that its suspend and end restore it
    console.live = true;
    CheckSize();
}

void TerminalClose(Console& console) {
    if (!terminal.open) return;
    console.live = false;
    terminal.out += "\x1b[0m";
    WriteOut();
    endwin();
    terminal.open = false;
    if (console.mode == ScreenMode::Text) PrintFinalScreen(console);
}

void TerminalAbandon() {
    if (!terminal.open) return;
    terminal.out += "\x1b[0m";
    WriteOut();
    endwin();
    terminal.open = false;
}

void FrontEndShow(Console& console) {
    if (terminal.open) Present(console);
}

bool FrontEndFetchKey(Console& console, int timeoutMs) {
    if (!terminal.open) {
        if (timeoutMs < 0) throw TerminalLost{};
        return false;
    }
    if (timeoutMs == 0) return TakeKey(console);
    Present(console);
    const double deadline = Seconds(Now()) + timeoutMs / 1000.0;
    for (;;) {
        if (TakeKey(console)) return true;
        int wait = -1;  // sleeps in the kernel until a key, a resize or a signal
        if (timeoutMs > 0) {
            wait = int((deadline - Seconds(Now())) * 1000.0 + 0.5);
            if (wait <= 0) return false;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, wait);
        if (ready < 0 && errno != EINTR) throw TerminalLost{};
        if (ready < 0) {
            // A signal: after a suspend, the screen must be painted again.
            terminal.needsFullRepaint = true;
            Present(console);
        }
        if (ready > 0) {
            if (TakeKey(console)) return true;
            if (InputGone(input.revents)) throw TerminalLost{};
        }
    }
}

void FrontEndAnimationStep(Console& console) {
    if (!terminal.open) return;
    // About one millisecond a step, and a frame every 40 ms: a 3000-step melt
    // takes a few seconds and stays smooth.
    const timespec now = Now();
    if (Seconds(now) - Seconds(terminal.lastFrame) >= 0.040) {
        Present(console);
        terminal.lastFrame = now;
    }
    if (Seconds(terminal.nextStep) < Seconds(now) - 0.1) terminal.nextStep = now;  // a fresh animation
    terminal.nextStep.tv_nsec += 1000000;
    if (terminal.nextStep.tv_nsec >= 1000000000) {
        terminal.nextStep.tv_nsec -= 1000000000;
        ++terminal.nextStep.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &terminal.nextStep, nullptr);
}

void FrontEndHandOver(Console&) {
    if (!terminal.open) return;
    terminal.out += "\x1b[0m";
    WriteOut();
    def_prog_mode();
    endwin();
    // The child starts on a cleared normal screen, at its top.
    const char clear[] = "\x1b[H\x1b[2J";
    ssize_t ignored = write(STDOUT_FILENO, clear, sizeof clear - 1);
    (void)ignored;
}

void FrontEndTakeBack(Console& console) {
    if (!terminal.open) return;
    reset_prog_mode();
    wrefresh(terminal.input);  // back to the program's screen and keypad modes
    untouchwin(terminal.input);
    terminal.needsFullRepaint = true;
    Present(console);
}
