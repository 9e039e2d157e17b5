#include "terminal/Terminal.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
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

#include "console/Failure.h"
#include "console/FrontEnd.h"
#include "terminal/Graphics.h"
#include "terminal/Keys.h"
#include "terminal/Screen.h"

namespace {

// What the front-end keeps about the terminal beyond what it shows.
struct TerminalState {
    bool open = false;
    WINDOW* input = nullptr;  // a window that is never drawn: keys are read through it
    timespec nextStep{};      // pacing of animation steps
    timespec lastFrame{};     // when the last animation frame was sent
    termios saved{};
    bool savedValid = false;
};

TerminalState terminal;
// Written by signal handlers only; a prebuilt sequence that restores the screen.
char restoreSequence[256];
size_t restoreLength = 0;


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
    if (screen.tooSmall) return false;  // nothing can be seen: keys would land blind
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
    screen.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (tcgetattr(STDIN_FILENO, &terminal.saved) == 0) terminal.savedValid = true;
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    InstallSignals();
    std::string typedAhead;
    screen.graphics = DetectGraphics(STDIN_FILENO, STDOUT_FILENO, typedAhead);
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
    screen.sixteenColours = COLORS >= 16;
    const char* blink = tigetstr((char*)"blink");
    screen.canBlink = blink && blink != (char*)-1;
    screen.backColourErase = tigetflag((char*)"bce") == 1;
    curs_set(0);  // no hardware cursor; through ncurses, so that its suspend and end restore it
    console.live = true;
    CheckSize();
}

namespace {

// Plain colours again, and the terminal back in the modes it came in.
void EndCurses() {
    screen.out += "\x1b[0m";
    WriteOut();
    endwin();
}

}  // namespace

void TerminalClose(Console& console) {
    if (!terminal.open) return;
    console.live = false;
    EndCurses();
    terminal.open = false;
    if (console.mode == ScreenMode::Text) PrintFinalScreen(console);
}

void TerminalAbandon() {
    if (!terminal.open) return;
    EndCurses();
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
            screen.needsFullRepaint = true;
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
    def_prog_mode();
    EndCurses();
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
    screen.needsFullRepaint = true;
    Present(console);
}
