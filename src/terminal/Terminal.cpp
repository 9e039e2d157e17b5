#include "terminal/Terminal.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <term.h>
#include <termios.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Failure.h"
#include "host/LastWords.h"
#include "host/Process.h"
#include "host/Walk.h"
#include "console/FrontEnd.h"
#include "terminal/Graphics.h"
#include "terminal/KeyDecoder.h"
#include "terminal/Screen.h"

extern char** environ;

namespace {

// What the front-end keeps about the terminal beyond what it shows.
struct TerminalState {
    bool open = false;
    std::string input;         // bytes read and not yet decoded
    timespec inputSince{};     // when the last bytes arrived
    int escapeDelayMs = 25;    // how long an unfinished key sequence may wait for its rest
    timespec nextStep{};       // pacing of animation steps
    timespec lastFrame{};      // when the last animation frame was sent
    termios saved{};
    bool savedValid = false;
    Fd childTerminal;          // the master side of the child's pseudo-terminal
    std::string childShown;    // what the child wrote to it, kept to show again at the end
    std::string childCountLine;  // a MECCA error count line in what no longer fits in childShown
    bool ownScreen = false;    // the program has a screen of its own (the alternate screen)
    ProbeAnswers probes;       // what the terminal answered when it was asked what it shows
};

// At most this much of what a child writes is kept (the end of it).
constexpr size_t kChildCopyLimit = size_t(1) << 20;

TerminalState terminal;
// Shared with signal handlers: a prebuilt sequence that restores the
// terminal, and the compiler child while it runs.
char restoreSequence[256];
size_t restoreLength = 0;
volatile sig_atomic_t childPid = 0;
volatile sig_atomic_t resized = 0;

double Seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }

timespec Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// A terminfo string capability, or nothing when the terminal has none.
std::string Capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return value && value != (char*)-1 ? value : "";
}

// What a program may have switched the terminal into, switched back: the
// normal character set, plain colours, the keypad in its normal mode, no
// mouse reports or bracketed paste, no insert mode, automatic margins, and
// the whole screen as scroll region (with the cursor kept where it is).
std::string ResetModes() {
    return "\x1b(B\x0f" + Capability("sgr0") + Capability("rmkx") +
           "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[4l\x1b[?7h\x1b" "7\x1b[r\x1b" "8";
}

// Everything restored for the shell: also the cursor and the normal screen.
// What an ending signal writes: the cursor below the last row drawn first
// (the last words then come below the screen, as after a normal exit, also
// where there is no alternate screen: GNU screen, the Linux console), then
// the modes, the cursor and the normal screen back.
std::string RestoreSequence() {
    return "\x1b[0m\x1b[999;1H\r\n" + ResetModes() + Capability("cnorm") + Capability("rmcup");
}

// Input still waiting (a paste longer than the program wanted) is thrown
// away, not left for the shell to run.
void DiscardInput() { tcflush(STDIN_FILENO, TCIFLUSH); }

// Async-signal-safe: sends sig to the compiler's process group, gives it
// two seconds to end, then kills what is left of the group, whether or not
// the compiler itself has ended (a shell's child that ignores the signal).
void EndChild(pid_t child, int sig) {
    if (kill(-child, sig) != 0) kill(child, sig);
    const timespec tick{0, 10 * 1000 * 1000};
    bool reaped = false;
    for (int waited = 0; waited < 200; ++waited) {
        reaped = reaped || waitpid(child, nullptr, WNOHANG) == child;
        if (reaped && kill(-child, 0) != 0) return;  // the whole group has ended
        nanosleep(&tick, nullptr);
    }
    kill(-child, SIGKILL);
    if (!reaped) {
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// Async-signal-safe: the terminal is restored at once, a compiler still
// running is ended (one that ignores the signal included), the last words
// are said, and the program dies of the same signal, so that a calling
// shell sees it (and a crash still leaves its core).
void OnFatalSignal(int sig) {
    if (restoreLength) {
        ssize_t ignored = write(STDOUT_FILENO, restoreSequence, restoreLength);
        (void)ignored;
    }
    if (terminal.savedValid) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    const pid_t child = childPid;
    if (child > 0) EndChild(child, sig);
    SayLastWords();
    DiscardInput();
    DieOf(sig);
}

void OnResize(int) { resized = 1; }

void InstallSignals() {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
    for (int sig : kEndingSignals) sigaction(sig, &action, nullptr);
    // A crash: the handler runs once; a second fault inside it kills at once.
    action.sa_flags = SA_RESETHAND;
    for (int sig : kCrashSignals) sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// After newterm, which installs a handler of its own that only its getch reads.
void InstallResizeSignal() {
    struct sigaction action {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
}

// Reads the terminal's description, once: ncurses' screen on our terminal,
// which sends nothing yet. A type that is unknown or cannot place the cursor
// is refused before anything is sent to the terminal.
void OpenTerminalDescription() {
    const char* type = std::getenv("TERM");
    const std::string name = type && *type ? type : "(unset)";
    SCREEN* description = newterm(nullptr, stdout, stdin);
    if (!description) throw RunFailure("unknown terminal type " + name + "; set TERM to the type of your terminal");
    if (Capability("cup").empty() || Capability("clear").empty()) {
        if (terminal.savedValid) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);  // newterm's modes undone
        delscreen(description);
        throw RunFailure("the terminal type " + name + " cannot place the cursor; a full-screen terminal is needed");
    }
}

// After a resize, a suspend or a child: the size again, everything painted again.
void Repaint(Console& console) {
    resized = 0;
    CheckSize();
    Present(console);
}

// Reads what the terminal sent; throws TerminalLost at its end (hang-up,
// error, end of file). Only called when poll reported something.
void ReadInput(short revents) {
    if (!(revents & POLLIN)) {
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) throw TerminalLost{};
        return;
    }
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) throw TerminalLost{};
    terminal.input.append(buffer, size_t(n));
    terminal.inputSince = Now();
}

// Reads whatever is waiting, without waiting for it.
void ReadWaitingInput() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) > 0) ReadInput(input.revents);
}

bool EscapeTimeUp() { return (Seconds(Now()) - Seconds(terminal.inputSince)) * 1000.0 >= terminal.escapeDelayMs; }

// Decodes the bytes waiting into at most one key. Bytes that make no key are
// dropped; so are keys while the terminal is too small to show where they
// would land. Returns whether a key was queued.
bool TakeKey(Console& console) {
    while (!terminal.input.empty()) {
        std::string key;
        const size_t used = DecodeKey(terminal.input, !EscapeTimeUp(), screen.utf8, key);
        if (used == 0) return false;  // the start of a sequence: its rest may be on the way
        terminal.input.erase(0, used);
        // Ctrl-C still leaves the preview, and q does.
        const bool leaves = key == "\x03" || (screen.followsCaller && LeavesPreview(key));
        if (key.empty() || (screen.tooSmall && !leaves)) continue;
        console.keys.push_back(std::move(key));
        return true;
    }
    return false;
}

// How long to sleep in poll: until the deadline, and no longer than an
// unfinished sequence may wait for its rest.
int PollWait(double deadline, bool forever) {
    int wait = forever ? -1 : std::max(0, int((deadline - Seconds(Now())) * 1000.0 + 0.999));
    if (!terminal.input.empty()) {
        const int escape = std::max(0, int(terminal.escapeDelayMs - (Seconds(Now()) - Seconds(terminal.inputSince)) * 1000.0) + 1);
        wait = wait < 0 ? escape : std::min(wait, escape);
    }
    return wait;
}

int EscapeDelay() {
    const char* value = std::getenv("ESCDELAY");
    if (!value || !*value) return 25;
    return std::clamp(std::atoi(value), 0, 10000);
}

std::string WithoutQueries(const std::string& shown);

// Plain colours again, and the terminal back in the modes it came in.
void EndCurses() {
    screen.out += "\x1b[0m";
    WriteOut();
    endwin();
}

}  // namespace

// Direct colour where the terminal shows it exactly (by its DA2 answer, as
// measured: xterm 41 and 19, kitty 1, mlterm 24, tmux 84; or COLORTERM, or
// terminfo's RGB or Tc), not in GNU screen, which drops it; the nearest of
// 256 where terminfo has those; else the 16 palette colours.
ColourForm ChooseColourForm(const std::string& answers) {
    const size_t da2 = answers.find("\x1b[>");
    const int kind = da2 == std::string::npos ? -1 : std::atoi(answers.c_str() + da2 + 3);
    if (kind == 83 || std::getenv("STY")) return ColourForm::Palette;
    const char* colourTerm = std::getenv("COLORTERM");
    const std::string truecolour = colourTerm ? colourTerm : "";
    if (kind == 41 || kind == 19 || kind == 1 || kind == 24 || kind == 84 || truecolour == "truecolor" ||
        truecolour == "24bit" || tigetflag((char*)"RGB") == 1 || tigetflag((char*)"Tc") == 1)
        return ColourForm::Direct;
    return COLORS >= 256 ? ColourForm::Nearest256 : ColourForm::Palette;
}

void TerminalFollowsTheCaller(const char* program) {
    screen.minimumRows = kRows - 1;
    screen.followsCaller = true;
    screen.program = program;
    CheckSize();
}

bool TerminalShowedFewerRows() { return screen.showedFewerRows; }

bool TerminalShowsScreen() { return terminal.open && !screen.tooSmall; }

void TerminalTakeInterruptAsKey() {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
    modes.c_cc[VINTR] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();  // kept across a suspend
}

namespace {

// What tmux says of its client's UTF-8 ("1", "0", or "" with no client
// attached or no answer within half a second).
std::string TmuxClientUtf8() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return "";
    const Fd reading(ends[0]);
    Fd writing(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing.fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char tmux[] = "tmux", display[] = "display", print[] = "-p", format[] = "#{client_utf8}";
    char* argv[] = {tmux, display, print, format, nullptr};
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, "tmux", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    writing = Fd();  // the child's copy alone: its end is the end of the answer
    std::string answer;
    if (started) {
        const double deadline = Seconds(Now()) + 0.5;
        for (;;) {
            const int left = int((deadline - Seconds(Now())) * 1000);
            pollfd p{reading.fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0) break;
            char buffer[64];
            const ssize_t n = read(reading.fd, buffer, sizeof buffer);
            if (n <= 0) break;
            answer.append(buffer, size_t(n));
        }
        kill(pid, SIGKILL);  // gone already, or too slow
        waitpid(pid, nullptr, 0);
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

}  // namespace

void TerminalOpen(Console& console) {
    std::setlocale(LC_ALL, "");
    if (tcgetattr(STDIN_FILENO, &terminal.saved) == 0) terminal.savedValid = true;  // the shell's modes
    InstallSignals();  // first, so that ncurses keeps its hands off them
    OpenTerminalDescription();
    terminal.escapeDelayMs = EscapeDelay();
    std::string typedAhead;
    int utf8 = -1;
    screen.graphics = DetectGraphics(STDIN_FILENO, STDOUT_FILENO, typedAhead, utf8, &terminal.probes);
    screen.sixelWidth = terminal.probes.sixelWidth;
    screen.sixelHeight = terminal.probes.sixelHeight;
    // The terminal's own word on UTF-8 first, the locale's where it gave none;
    // inside tmux, whose pane says UTF-8 whatever its client shows, the client's.
    screen.utf8 = utf8 >= 0 ? utf8 == 1 : std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (std::getenv("TMUX") && TmuxClientUtf8() == "0") screen.utf8 = false;
    terminal.open = true;
    const std::string restore = RestoreSequence();
    restoreLength = std::min(restore.size(), sizeof restoreSequence);
    std::memcpy(restoreSequence, restore.data(), restoreLength);
    screen.hideCursor = Capability("civis");
    screen.lineDrawingSet = Capability("acsc");
    const char* term = std::getenv("TERM");
    screen.codePage437Only = term && std::strncmp(term, "linux", 5) == 0;
    screen.resetModes = ResetModes();
    // GNU screen has no alternate screen unless told to, whatever terminfo says.
    terminal.ownScreen = !Capability("smcup").empty() && !std::getenv("STY");
    InstallResizeSignal();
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
    // Keys typed while the terminal was being asked come first, in order.
    terminal.input = typedAhead;
    terminal.inputSince = Now();
    refresh();  // ncurses' one and only update: the initial clear
    if (has_colors()) start_color();
    screen.canBlink = !Capability("blink").empty();
    screen.colourForm = ChooseColourForm(typedAhead);
    screen.backColourErase = tigetflag((char*)"bce") == 1;
    curs_set(0);  // no hardware cursor; through ncurses, so that its suspend and end restore it
    console.live = true;
    CheckSize();
}

// Replies to probes that timed out may still be on their way (a slow link):
// until about a second after the probes were sent they are waited for, and
// dropped with the rest of the input, so that none lands in the shell.
void DropLateReplies() {
    if (terminal.probes.allAnswered) return;
    const double until = terminal.probes.sentAt + 1.0;
    for (double now = Seconds(Now()); now < until; now = Seconds(Now()))  // the probes' clock: the monotonic one
        poll(nullptr, 0, int((until - now) * 1000) + 1);
    terminal.probes.allAnswered = true;
}

void TerminalClose(Console& console) {
    if (!terminal.open) return;
    console.live = false;
    EndCurses();
    terminal.open = false;
    DropLateReplies();
    DiscardInput();
    if (console.mode != ScreenMode::Text) return;
    const std::string& shown = terminal.childShown;
    if (shown.empty()) return PrintFinalScreen(console);
    // What a compiler showed stays above the last screen: where the program
    // had a screen of its own, the terminal's normal screen still holds it;
    // elsewhere (GNU screen, the Linux console) it is shown again.
    const std::string lineStart = shown.back() == '\n' ? "\r" : "\r\n";
    if (terminal.ownScreen) return PrintFinalScreen(console, "\x1b[0m" + lineStart, true);
    PrintFinalScreen(console,
                     screen.resetModes + "\x1b[H\x1b[2J" + WithoutQueries(shown) + "\x1b(B\x0f\x1b[0m" + lineStart, true);
}

void TerminalAbandon() {
    if (!terminal.open) return;
    EndCurses();
    terminal.open = false;
    DropLateReplies();
    DiscardInput();
}

void FrontEndShow(Console& console) {
    if (terminal.open) Present(console);
}

namespace {

enum class Woken { Key, Timeout, Readable };

// Shows the console and sleeps in the kernel until a key is queued, the
// deadline passes (unless forever) or fd (when not -1) can be read; a
// resize or the end of a suspend repaints on the way.
Woken WaitForKey(Console& console, double deadline, bool forever, int fd) {
    Present(console);
    for (;;) {
        if (resized) Repaint(console);  // before a key is taken or dropped for the size
        if (TakeKey(console)) return Woken::Key;
        const int wait = PollWait(deadline, forever);
        if (wait == 0 && !forever && Seconds(Now()) >= deadline) return Woken::Timeout;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};  // poll passes over fd -1
        const int ready = poll(fds, 2, wait);
        if (ready < 0 && errno != EINTR) throw TerminalLost{};
        if (ready < 0) Repaint(console);  // a signal: a resize, or the end of a suspend
        if (ready > 0 && fds[0].revents) ReadInput(fds[0].revents);
        if (ready > 0 && (fds[1].revents & POLLIN)) return Woken::Readable;
    }
}

}  // namespace

bool FrontEndFetchKey(Console& console, int timeoutMs) {
    if (!terminal.open) {
        if (timeoutMs < 0) throw TerminalLost{};
        return false;
    }
    if (resized) Repaint(console);
    if (timeoutMs == 0) {
        ReadWaitingInput();
        if (resized) Repaint(console);
        return TakeKey(console);
    }
    return WaitForKey(console, Seconds(Now()) + timeoutMs / 1000.0, timeoutMs < 0, -1) == Woken::Key;
}

void TerminalShowBelow(const std::vector<std::string>& text) { screen.below = text; }

int TerminalRowsBelow() { return std::max(screen.terminalRows - kRows, 0); }

int TerminalColumns() { return screen.terminalColumns; }

bool TerminalWaitKeyOr(Console& console, int fd) {
    if (!terminal.open) throw TerminalLost{};
    return WaitForKey(console, 0, true, fd) == Woken::Key;
}

void FrontEndAnimationStep(Console& console) {
    if (!terminal.open) return;
    // About one millisecond a step. Character cells get up to 60 frames a
    // second; pictures as many as the terminal takes in, up to the same.
    const timespec now = Now();
    if (Seconds(now) - Seconds(terminal.lastFrame) >= 1.0 / 60) {
        Present(console);
        if (console.mode == ScreenMode::Graphics && PixelsShown()) tcdrain(STDOUT_FILENO);
        terminal.lastFrame = Now();
    }
    if (Seconds(terminal.nextStep) < Seconds(now) - 0.1) terminal.nextStep = now;  // a fresh animation
    terminal.nextStep.tv_nsec += 1000000;
    if (terminal.nextStep.tv_nsec >= 1000000000) {
        terminal.nextStep.tv_nsec -= 1000000000;
        ++terminal.nextStep.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &terminal.nextStep, nullptr);
}

namespace {

// A pseudo-terminal for the child, the size of ours and in the modes the
// shell had, so that an interactive command works as on the terminal itself.
// Returns the path of its child side, or "" when there is none to be had.
std::string OpenChildTerminal() {
    Fd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.fd < 0 || grantpt(master.fd) != 0 || unlockpt(master.fd) != 0) return {};
    const char* name = ptsname(master.fd);
    const Fd child(name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1);
    if (child.fd < 0) return {};
    if (terminal.savedValid) tcsetattr(child.fd, TCSANOW, &terminal.saved);
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) ioctl(master.fd, TIOCSWINSZ, &size);
    terminal.childTerminal = std::move(master);
    return name;
}

// Moves what the child wrote to the terminal, keeping a copy. False at its end.
bool RelayFromChild() {
    char buffer[8192];
    const ssize_t n = read(terminal.childTerminal.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    WriteAll(STDOUT_FILENO, buffer, size_t(n));
    std::string& copy = terminal.childShown;
    copy.append(buffer, size_t(n));
    if (copy.size() > kChildCopyLimit) {
        const size_t cut = copy.find('\n', copy.size() - kChildCopyLimit);
        const size_t dropped = cut == std::string::npos ? copy.size() - kChildCopyLimit : cut + 1;
        // The count line may come long before the end: looked for in all of it.
        if (terminal.childCountLine.empty())
            terminal.childCountLine = ErrorCountLine(std::string_view(copy).substr(0, dropped));
        copy.erase(0, dropped);
    }
    return true;
}

// Relays keys to the child's terminal and its output to ours until the child
// ends; then its last words, and its terminal goes. Returns its wait status.
int RelayChildTerminal(pid_t pid) {
    int status = 0;
    bool keysGo = true;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (resized) {
            resized = 0;
            winsize size{};
            if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) ioctl(terminal.childTerminal.fd, TIOCSWINSZ, &size);
        }
        pollfd fds[2] = {{terminal.childTerminal.fd, POLLIN, 0}, {STDIN_FILENO, short(keysGo ? POLLIN : 0), 0}};
        if (poll(fds, 2, 100) <= 0) continue;  // a signal or a pause: look at the child again
        if (fds[0].revents & (POLLIN | POLLHUP)) RelayFromChild();
        if (fds[1].revents & POLLIN) {
            char buffer[1024];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) WriteAll(terminal.childTerminal.fd, buffer, size_t(n));
            else if (n == 0 || errno != EINTR) keysGo = false;
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            keysGo = false;
        }
    }
    for (pollfd p{terminal.childTerminal.fd, POLLIN, 0}; poll(&p, 1, 50) > 0 && RelayFromChild();) {
    }
    terminal.childTerminal = Fd();
    return status;
}

// What a child wrote, fit to be shown again: without its questions to the
// terminal (device attributes, status and window reports, control strings),
// whose answers would land in the shell.
std::string WithoutQueries(const std::string& shown) {
    std::string out;
    out.reserve(shown.size());
    for (size_t i = 0; i < shown.size();) {
        if (shown[i] != '\x1b' || i + 1 >= shown.size()) {
            out += shown[i++];
            continue;
        }
        const char kind = shown[i + 1];
        if (kind == '[') {
            size_t end = i + 2;
            while (end < shown.size() && !(shown[end] >= 0x40 && shown[end] <= 0x7E)) ++end;
            const char final = end < shown.size() ? shown[end] : 0;
            if (final != 'c' && final != 'n' && final != 't' && final != 'x' && final != 'q')
                out.append(shown, i, end + 1 - i);
            i = end + 1;
        } else if (kind == 'P' || kind == '_' || kind == ']' || kind == '^' || kind == 'X') {
            size_t end = i + 2;
            while (end < shown.size() && shown[end] != '\a' && !(shown[end] == '\x1b' && end + 1 < shown.size() && shown[end + 1] == '\\'))
                ++end;
            i = end < shown.size() && shown[end] == '\a' ? end + 1 : end + 2;
        } else {
            out.append(shown, i, 2);
            i += 2;
        }
    }
    return out;
}

}  // namespace

std::string FrontEndHandOver(Console&) {
    if (!terminal.open) return {};
    def_prog_mode();
    EndCurses();
    // The child starts on a cleared normal screen, at its top.
    const char clear[] = "\x1b[H\x1b[2J";
    WriteAll(STDOUT_FILENO, clear, sizeof clear - 1);
    const std::string childSide = OpenChildTerminal();
    if (childSide.empty()) return {};
    // Keys go through to the child's terminal as they are typed.
    termios raw = terminal.saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    return childSide;
}

// A child on the program's own terminal (no pseudo-terminal to be had) is
// in a process group of its own: it is made the terminal's foreground
// group while it runs, so that it can read keys and Ctrl-C reaches it.
void GiveTerminalTo(pid_t group) {
    if (!terminal.open) return;
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);  // a background group may not otherwise set it
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

int FrontEndWaitChild(Console&, int pid, std::string& shown) {
    childPid = pid;
    int status = 0;
    shown.clear();
    if (terminal.childTerminal.fd < 0) {
        GiveTerminalTo(pid);
        kill(-pid, SIGCONT);  // in case it read the terminal before it was its own
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        GiveTerminalTo(getpgrp());
    } else {
        terminal.childShown.clear();
        terminal.childCountLine.clear();
        status = RelayChildTerminal(pid);
        shown = terminal.childCountLine.empty() ? terminal.childShown
                                                : terminal.childCountLine + "\r\n" + terminal.childShown;
    }
    childPid = 0;
    return status;
}

void FrontEndTakeBack(Console& console) {
    if (!terminal.open) return;
    reset_prog_mode();
    refresh();  // the program's own screen again, the normal one kept as the child left it
    // Whatever the child switched the terminal into is switched back.
    screen.out += screen.resetModes + screen.hideCursor;
    WriteOut();
    terminal.input.clear();  // what the child left unread is not for us
    Repaint(console);
}
