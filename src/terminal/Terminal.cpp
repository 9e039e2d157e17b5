#include "terminal/Terminal.h"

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
#include "terminal/Keys.h"

namespace {

// What the front-end knows about the terminal it drives.
struct TerminalState {
    bool open = false;
    bool utf8 = true;
    bool sixteenColours = true;  // false: bright colours shown as bold
    bool canBlink = false;
    bool tooSmall = false;
    bool needsFullRepaint = true;
    uint64_t shownTextVersion = ~uint64_t(0);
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

// Curses colour of a console colour number: console colours follow the PC
// order (1 blue, 4 red), curses the ANSI order.
short CursesColour(int colour) {
    static constexpr short kAnsi[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return short(kAnsi[colour & 7] + ((colour & 8) && terminal.sixteenColours ? 8 : 0));
}

// The colour pair and attributes that show fg on bg.
void Attributes(int fg, int bg, attr_t& attrs, short& pair) {
    attrs = A_NORMAL;
    if (fg >= 16) {
        if (terminal.canBlink) attrs |= A_BLINK;
        fg -= 16;
    }
    if (!terminal.sixteenColours) {
        if (fg & 8) attrs |= A_BOLD;
        fg &= 7;
        bg &= 7;
        pair = short(1 + bg * 8 + fg);
    } else {
        pair = short(1 + bg * 16 + fg);
    }
    static std::array<bool, 1 + 16 * 16> made{};
    if (!made[pair]) {
        init_pair(pair, CursesColour(fg), CursesColour(bg));
        made[pair] = true;
    }
}

// Box drawing and blocks for terminals without UTF-8.
chtype AsciiFallback(char32_t ch) {
    switch (ch) {
    case U'─': case U'═': return ACS_HLINE;
    case U'│': case U'║': return ACS_VLINE;
    case U'┌': case U'╔': case U'╒': case U'╓': return ACS_ULCORNER;
    case U'┐': case U'╗': case U'╕': case U'╖': return ACS_URCORNER;
    case U'└': case U'╚': case U'╘': case U'╙': return ACS_LLCORNER;
    case U'┘': case U'╝': case U'╛': case U'╜': return ACS_LRCORNER;
    case U'┴': case U'╩': case U'╧': case U'╨': return ACS_BTEE;
    case U'┬': case U'╦': case U'╤': case U'╥': return ACS_TTEE;
    case U'├': case U'╠': case U'╞': case U'╟': return ACS_LTEE;
    case U'┤': case U'╣': case U'╡': case U'╢': return ACS_RTEE;
    case U'┼': case U'╬': case U'╪': case U'╫': return ACS_PLUS;
    case U'░': case U'▒': case U'▓': return ACS_CKBOARD;
    case U'█': case U'▀': case U'▄': case U'▌': case U'▐': return ACS_BLOCK;
    default: return ch < 127 && ch >= 32 ? chtype(ch) : chtype(ch == 0xA0 ? ' ' : '?');
    }
}

void PutCell(int row, int column, char32_t ch, int fg, int bg) {
    attr_t attrs;
    short pair;
    Attributes(fg, bg, attrs, pair);
    if (terminal.utf8) {
        const wchar_t text[2] = {wchar_t(ch), L'\0'};
        cchar_t cell;
        setcchar(&cell, text, attrs, pair, nullptr);
        mvadd_wch(row - 1, column - 1, &cell);
    } else {
        mvaddch(row - 1, column - 1, AsciiFallback(ch) | attrs | COLOR_PAIR(pair));
    }
}

void ShowSizeNotice() {
    attr_set(A_NORMAL, 0, nullptr);
    erase();
    const std::string notice = "Tallowmire needs a terminal of 80x25; this one is " + std::to_string(COLS) + "x" +
                               std::to_string(LINES) + ". Please enlarge it.";
    mvaddnstr(0, 0, notice.c_str(), COLS);
    refresh();
}

void DrawText(const Console& console) {
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            const Cell& cell = CellAt(console, row, column);
            PutCell(row, column, Cp437ToUnicode[cell.ch], cell.fg, cell.bg & 7);
        }
}

void DrawGraphics(Console& console) {
    const DirtyRect dirty = console.pixelsDirty;
    console.pixelsDirty = DirtyRect{};
    for (int row = 1; row <= kRows; ++row) {
        const int y0 = (row - 1) * kCellHeight;
        if (!terminal.needsFullRepaint && (y0 + kCellHeight - 1 < dirty.y1 || y0 > dirty.y2)) continue;
        for (int column = 1; column <= kColumns; ++column) {
            const int x0 = (column - 1) * kCellWidth;
            CellLook& look = terminal.graphicsCells[(row - 1) * kColumns + column - 1];
            if (terminal.needsFullRepaint || !(x0 + kCellWidth - 1 < dirty.x1 || x0 > dirty.x2))
                look = LookOfCell(console, row, column);
            PutCell(row, column, look.ch, look.fg, look.bg);
        }
    }
}

void Present(Console& console) {
    if (terminal.tooSmall) return ShowSizeNotice();
    if (terminal.needsFullRepaint) clearok(curscr, TRUE);
    if (console.mode == ScreenMode::Text) {
        if (terminal.needsFullRepaint || console.textVersion != terminal.shownTextVersion) DrawText(console);
        terminal.shownTextVersion = console.textVersion;
    } else {
        terminal.shownTextVersion = ~uint64_t(0);
        DrawGraphics(console);
    }
    terminal.needsFullRepaint = false;
    refresh();
}

void CheckSize() {
    const bool small = LINES < kRows || COLS < kColumns;
    if (small != terminal.tooSmall || small) terminal.needsFullRepaint = true;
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
    const int kind = get_wch(&value);
    if (kind == ERR) return false;
    if (kind == KEY_CODE_YES && value == KEY_RESIZE) {
        CheckSize();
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

// Prints the model's text screen on the normal screen with plain SGR codes.
void PrintFinalScreen(const Console& console) {
    int last = console.row - 1;
    for (int row = kRows; row > last; --row) {
        bool blank = true;
        for (int column = 1; column <= kColumns && blank; ++column) blank = CellAt(console, row, column).ch == ' ';
        if (!blank) last = row;
    }
    std::string out = "\x1b[H\x1b[2J";
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int row = 1; row <= last; ++row) {
        int end = kColumns;
        while (end > 0 && CellAt(console, row, end).ch == ' ' && (CellAt(console, row, end).bg & 7) == 0) --end;
        int shown = -1;
        for (int column = 1; column <= end; ++column) {
            const Cell& cell = CellAt(console, row, column);
            const int fg = cell.fg & 15, bg = cell.bg & 7;
            const int key = cell.fg * 16 + bg;
            if (key != shown) {
                out += "\x1b[0";
                if (cell.fg >= 16 && terminal.canBlink) out += ";5";
                if ((fg & 8) && !terminal.sixteenColours) out += ";1;" + std::to_string(30 + kAnsi[fg & 7]);
                else out += ";" + std::to_string(((fg & 8) ? 90 : 30) + kAnsi[fg & 7]);
                out += ";" + std::to_string(40 + kAnsi[bg]) + "m";
                shown = key;
            }
            const char32_t ch = Cp437ToUnicode[cell.ch];
            if (terminal.utf8) {
                char buffer[8];
                mbstate_t state{};
                const size_t n = wcrtomb(buffer, wchar_t(ch), &state);
                if (n != size_t(-1)) out.append(buffer, n);
            } else {
                out += ch >= 32 && ch < 127 ? char(ch) : '?';
            }
        }
        out += "\x1b[0m\r\n";
    }
    ssize_t ignored = write(STDOUT_FILENO, out.data(), out.size());
    (void)ignored;
}

}  // namespace

void TerminalOpen(Console& console) {
    std::setlocale(LC_ALL, "");
    terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (tcgetattr(STDIN_FILENO, &terminal.saved) == 0) terminal.savedValid = true;
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    InstallSignals();
    if (!newterm(nullptr, stdout, stdin)) throw RunFailure("cannot use this terminal");
    terminal.open = true;
    BuildRestoreSequence();
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    curs_set(0);
    if (has_colors()) start_color();
    terminal.sixteenColours = COLORS >= 16 && COLOR_PAIRS > 16 * 16;
    const char* blink = tigetstr((char*)"blink");
    terminal.canBlink = blink && blink != (char*)-1;
    console.live = true;
    CheckSize();
}

void TerminalClose(Console& console) {
    if (!terminal.open) return;
    console.live = false;
    endwin();
    terminal.open = false;
    if (console.mode == ScreenMode::Text) PrintFinalScreen(console);
}

void TerminalAbandon() {
    if (!terminal.open) return;
    endwin();
    terminal.open = false;
}

void FrontEndShow(Console& console) {
    if (terminal.open) Present(console);
}

bool FrontEndFetchKey(Console& console, bool wait) {
    if (!terminal.open) {
        if (wait) throw TerminalLost{};
        return false;
    }
    if (!wait) return TakeKey(console);
    Present(console);
    for (;;) {
        if (TakeKey(console)) return true;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, -1);  // sleeps in the kernel until a key, a resize or a signal
        if (ready < 0 && errno != EINTR) throw TerminalLost{};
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
    terminal.needsFullRepaint = true;
    Present(console);
}
