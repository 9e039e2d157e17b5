// tallowmire-preview: shows a display file (a MECCA source compiled in
// memory, or a compiled .bbs) as the board plays it to a caller, and says
// what the MECCA compiler says of a source.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/Player.h"
#include "base/Cp437.h"
#include "base/Failure.h"
#include "console/FrontEnd.h"
#include "console/ScreenHelpers.h"
#include "base/Text.h"
#include "console/Picture.h"
#include "host/BuildInfo.h"
#include "host/DosPath.h"
#include "host/Files.h"
#include "mecca/SourceFiles.h"
#include "host/Identity.h"
#include "host/Process.h"
#include "mecca/Compiler.h"
#include "render/Png.h"
#include "terminal/Terminal.h"

namespace {

constexpr int kExitProblem = 1;
constexpr int kExitUsage = 2;

// What each option sets: one case each in Apply.
enum class Sets {
    Check, Intro, Watch, Png, Trace, Keys, Priv, HelpLevel, NoIbm, Pipes, Tty, Hotkeys, CallerKeys, Length, Width, Root,
    Now, CallerName, City, System, Sysop, Help, Version,
};

// The options, as tmux's options table has them: the name, the argument it
// takes ("" for none), the help text (lines after the first indented), and
// what it sets. Parsing and --help both come from here.
struct OptionRow {
    const char* name;
    const char* argument;
    std::vector<const char*> help;
    Sets sets;
};

const OptionRow kOptions[] = {
    {"--check", "", {"only check a .mec: one FILE:LINE: message line each"}, Sets::Check},
    {"--intro", "", {"first say what follows and how to leave it"}, Sets::Intro},
    {"--watch", "", {"stay, and play FILE again each time it (or its folder) changes;",
                     "waits are answered as for --png; q or Ctrl-C leaves; what",
                     "the compiler says shows under the screen on over 25 rows"}, Sets::Watch},
    {"--png", "OUT.png", {"write the screen to a PNG file instead of showing it"}, Sets::Png},
    {"--trace", "", {"print each code as it plays instead of showing the screen:",
                     "offset, bytes, meaning, FILE:LINE, then the caller's cursor",
                     "and the More count after it; waits answered as for --png"}, Sets::Trace},
    {"--keys", "KEYS", {"what the caller types at waits, in order (| is Enter)"}, Sets::Keys},
    {"--priv", "LEVEL", {"twit disgrace limited normal worthy privil favored extra",
                         "clerk asstsysop sysop hidden (default normal)"}, Sets::Priv},
    {"--help-level", "LEVEL", {"novice, regular (default) or expert"}, Sets::HelpLevel},
    {"--no-ibm", "", {"a caller without IBM characters: bytes from 7F as plain ASCII"}, Sets::NoIbm},
    {"--pipes", "", {"the current board's pipe colour codes (|00-|31, ||, |hd ...)"}, Sets::Pipes},
    {"--tty", "", {"a caller without ANSI or AVATAR graphics: no colours or cursor moves"}, Sets::Tty},
    {"--hotkeys", "", {"a caller with hot keys: More and [menu] take a key without Enter"}, Sets::Hotkeys},
    {"--caller-keys", "KEYS", {"the caller's keys that are set, of 1-8 and A-X (default none)"}, Sets::CallerKeys},
    {"--length", "N", {"the caller's screen length, 8-200 (default 25): when More prompts"}, Sets::Length},
    {"--width", "N", {"the caller's screen width, 20-132 (default 80): where the board",
                      "wraps its count (the screen shown stays 80x25)"}, Sets::Width},
    {"--root", "DIR", {"the board's folder for [display] and [link] names"}, Sets::Root},
    {"--now", "\"YYYY-MM-DD HH:MM:SS\"", {"the caller's clock (default: now)"}, Sets::Now},
    {"--caller", "NAME", {"the caller's name for [user], [name], [first]"}, Sets::CallerName},
    {"--city", "CITY", {"the caller's city for [city]"}, Sets::City},
    {"--system", "NAME", {"the board's name for [sys_name]"}, Sets::System},
    {"--sysop", "NAME", {"the sysop's name for [sysop_name]"}, Sets::Sysop},
    {"--help", "", {"show this text"}, Sets::Help},
    {"--version", "", {"show the version"}, Sets::Version},
};

// --help, from the table.
std::string UsageText() {
    std::string text = "usage: tallowmire-preview [OPTIONS] FILE\n"
                       "Shows a display file (FILE.MEC, compiled in memory, or a compiled FILE.BBS) as\n"
                       "the board shows it to a caller, then says what the MECCA compiler says of it.\n";
    for (const OptionRow& row : kOptions) {
        std::string label = std::string(row.name) + (*row.argument ? std::string(" ") + row.argument : "");
        label.resize(std::max<size_t>(18, label.size()), ' ');
        text += "  " + label + "  " + row.help[0] + "\n";
        for (size_t i = 1; i < row.help.size(); ++i) text += std::string(22, ' ') + row.help[i] + "\n";
    }
    return text + "When standard output is no terminal, the bytes the board sends the caller go\n"
                  "there (FILE > FILE.ans keeps them), the waits answered as for --png.\n";
}

struct Options {
    std::string path, png;
    bool check = false;
    bool intro = false;  // say first what the screen shows and how to leave it
    bool watch = false;  // play the file again each time it changes
    bool trace = false;  // print each code as it plays
    BoardOptions board;
};


// The preview's notes, one line each on standard error.
void SayNotes(const PlayResult& shown) {
    for (const std::string& note : shown.notes) SayToSysop("tallowmire-preview: " + PrintableText(note));
}

int CannotWriteOutput() {
    std::fprintf(stderr, "tallowmire-preview: cannot write to standard output: %s\n", std::strerror(errno));
    return kExitProblem;
}


// What the compiler says of a source, on standard output (on standard error
// where standard output carries something else); the notes of the display on
// standard error. Returns the exit status: any message at all is one too
// many for a file the sysop wants clean.
int Report(const DisplayFile& file, const PlayResult& shown, int to = STDOUT_FILENO) {
    SayNotes(shown);
    std::string messages;
    for (const MeccaMessage& m : file.compiled.messages) messages += FormatMessageLines(m);
    if (!WriteAll(to, messages.data(), messages.size()) && to == STDOUT_FILENO) return CannotWriteOutput();
    return file.compiled.messages.empty() ? 0 : kExitProblem;
}

// One line that names what is wrong, and where to read more.
int Usage(const std::string& why) {
    std::fprintf(stderr, "tallowmire-preview: %s (see --help)\n", PrintableText(why).c_str());
    return kExitUsage;
}

// What one option sets; -1 to go on, else the exit status. One case for each
// kind of row in the option table (and no default); the long ones check the
// values they take.
int Apply(Options& o, const OptionRow& row, const std::string& value) {
    Caller& caller = o.board.caller;
    const std::string name = row.name;
    switch (row.sets) {
    case Sets::Help: return WriteStandardOutput("tallowmire-preview", UsageText());
    case Sets::Version: return WriteStandardOutput("tallowmire-preview", std::string("tallowmire-preview ") + kVersion + "\n");
    case Sets::Check: o.check = true; break;
    case Sets::Intro: o.intro = true; break;
    case Sets::Watch: o.watch = true; break;
    case Sets::Trace: o.trace = true; break;
    case Sets::NoIbm: o.board.ibmCharacters = false; break;
    case Sets::Hotkeys: o.board.hotKeys = true; break;
    case Sets::Tty: o.board.tty = true; break;
    case Sets::Pipes: o.board.pipes = true; break;
    case Sets::Png: o.png = value; break;
    case Sets::Keys: o.board.keys = value; break;
    case Sets::CallerName: caller.name = value; break;
    case Sets::City: caller.city = value; break;
    case Sets::System: caller.systemName = value; break;
    case Sets::Sysop: caller.sysopName = value; break;
    case Sets::Length: case Sets::Width: {
        const bool length = row.sets == Sets::Length;
        const int low = length ? 8 : 20, high = length ? 200 : 132;
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end || n < low || n > high)
            return Usage(name + " takes a number of " + std::to_string(low) + " to " + std::to_string(high) + ", not " + value);
        (length ? o.board.length : o.board.width) = int(n);
        break;
    }
    case Sets::CallerKeys:
        for (const char key : value)
            if (!IsCallerKey(key)) return Usage("--caller-keys takes the keys 1-8 and A-X, not " + std::string(1, key));
        caller.keys.clear();
        for (const char key : UpperCase(value))
            if (caller.keys.find(key) == std::string::npos) caller.keys += key;
        break;
    case Sets::Priv:
        if (!(caller.privilege = PrivilegeLetter(value))) return Usage("no such privilege level: " + value);
        break;
    case Sets::HelpLevel:
        if (value == "novice") caller.help = HelpLevel::Novice;
        else if (value == "regular") caller.help = HelpLevel::Regular;
        else if (value == "expert") caller.help = HelpLevel::Expert;
        else return Usage("no such help level: " + value);
        break;
    case Sets::Now:
        if (!ParseMoment(value, caller.now)) return Usage("--now takes \"YYYY-MM-DD HH:MM:SS\", not " + value);
        break;
    case Sets::Root: {
        char absolute[PATH_MAX];
        const std::string host = ResolveDosPath(value);
        if (!realpath(host.c_str(), absolute)) return Usage("cannot use " + value + " as the board's folder: " + std::strerror(errno));
        if (!IsFolder(absolute)) return Usage("--root takes the board's folder; " + value + " is no folder");
        o.board.root = absolute;
        KeepIncludesInside(absolute);  // a source's [include]s and [copy]s stay in the board's folder too
        break;
    }
    }
    return -1;
}

// Returns -1 when the arguments are good, else the exit status.
int ParseArguments(int argc, char** argv, Options& o) {
    bool namesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (namesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!o.path.empty()) return Usage("one FILE only: " + o.path + " and " + arg);
            o.path = arg;
            continue;
        }
        if (arg == "--") {
            namesOnly = true;
            continue;
        }
        const OptionRow* row = nullptr;
        for (const OptionRow& candidate : kOptions)
            if (arg == candidate.name || (arg == "-h" && candidate.sets == Sets::Help)) row = &candidate;
        if (!row) return Usage("unknown option " + arg);
        std::string value;
        if (*row->argument) {
            if (i + 1 >= argc) return Usage(arg + " needs a value");
            value = argv[++i];
        }
        if (const int status = Apply(o, *row, value); status >= 0) return status;
    }
    if (o.path.empty()) return Usage("no FILE given");
    if (int(o.check) + int(o.trace) + int(o.watch) + int(!o.png.empty()) > 1)
        return Usage("--check, --png, --trace and --watch go one at a time");
    // A source is what --check reads: .mec where the name has none.
    if (o.check && BaseName(o.path).find('.') == std::string::npos) o.path += ".mec";
    return -1;
}

// Standard output is no terminal: the bytes the board sends the caller go
// there (for a .ans to keep, or a pager), the waits answered as for --png;
// every message of the preview's own goes to standard error.
int IntoPipe(const DisplayFile& file, Options& o) {
    Console console;
    o.board.keepSent = true;
    PlayResult shown = PlayDisplay(console, file, o.board);
    for (const char* start : {"\x1b]", "\x1bP", "\x1b_", "\x1b^"})
        if (shown.sent.find(start) != std::string::npos) {
            shown.notes.push_back(file.name + " sends a sequence that acts on the terminal beyond the caller's screen "
                                  "(a window title, the clipboard)");
            break;
        }
    if (!WriteAll(STDOUT_FILENO, shown.sent.data(), shown.sent.size())) return CannotWriteOutput();
    return Report(file, shown, STDERR_FILENO);
}

// --trace: each code on standard output as it plays, as a debugger traces
// instructions; the waits answered as for --png.
int TracePlay(const DisplayFile& file, Options& o) {
    static Console console;
    o.board.trace = stdout;
    const PlayResult shown = PlayDisplay(console, file, o.board);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return CannotWriteOutput();
    return Report(file, shown, STDERR_FILENO);
}

// After the terminal is given back: a view of fewer rows than the caller's.
void SayFewerRows() {
    if (TerminalShowedFewerRows())
        SayToSysop("tallowmire-preview: the terminal had 24 rows: it showed the 24 of the caller's 25 rows that held "
                   "the cursor");
}

// The words before a first run's preview: what the screen shows and how to
// leave it, for a few seconds or until a key. False when the key leaves.
bool ShowIntro(Console& console, const DisplayFile& file, const Caller& caller) {
    const std::string words = "The board's view of " + BaseName(file.name) + " follows, as the sample caller " +
                              caller.name + " sees it. q or Ctrl-C leaves.";
    ClearScreen(console);
    int row = 11;
    for (const std::string& line : WrapAtWords(words, 78)) PrintAt(console, row++, 2, 15, line);
    FrontEndShow(console);
    // Four seconds on view: time under a small terminal's notice does not count.
    for (int shown = 0; shown < 4000;) {
        const std::string key = WaitKeyFor(console, 250);
        if (!key.empty()) return !LeavesPreview(key);
        if (TerminalShowsScreen()) shown += 250;
    }
    return true;
}

// A .bbs older than the .mec beside it was compiled from an older source:
// the source is played instead.
std::string NewestForm(const std::string& path, std::vector<std::string>& notes) {
    if (LowerExtension(path) != ".bbs") return path;
    const std::string source = path.substr(0, path.size() - 4) + ".mec";
    struct stat compiled {}, written {};
    if (stat(ResolveDosPath(path).c_str(), &compiled) != 0 || stat(ResolveDosPath(source).c_str(), &written) != 0)
        return path;
    if (!ChangedAfter(written, compiled)) return path;
    notes.push_back(path + " is older than " + source + ": the source is played");
    return source;
}

// What one version has to say goes under the caller's screen where the
// terminal has rows for it; what does not fit is said when the watch ends.
void SayUnderTheScreen(const std::vector<std::string>& lines, std::vector<std::string>& said) {
    const size_t rows = size_t(TerminalRowsBelow()), width = size_t(TerminalColumns() - 1);
    std::vector<std::string> below;
    size_t whole = 0;  // the lines shown whole
    for (; whole < lines.size(); ++whole) {
        const std::vector<std::string> wrapped = WrapAtWords(lines[whole], width);
        if (below.size() + wrapped.size() > rows) break;
        below.insert(below.end(), wrapped.begin(), wrapped.end());
    }
    if (whole < lines.size() && rows > 0) {
        for (; whole > 0 && below.size() + 1 > rows; --whole)  // room for the line that says more follow
            below.resize(below.size() - WrapAtWords(lines[whole - 1], width).size());
        below.push_back("(" + std::to_string(lines.size() - whole) + " more lines when the watch ends)");
    }
    TerminalShowBelow(below);
    said.insert(said.end(), lines.begin() + long(whole), lines.end());
}

// The changes a watch waits for, in a folder it watches.
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB;

// One version of the display: loaded, played onto the console unless it
// does not compile (the last good screen stays), and the folders of what it
// read and showed watched too. What it has to say, a line each.
std::vector<std::string> ShowVersion(const Options& o, Console& console, int changes) {
    std::vector<std::string> notes, lines;
    DisplayFile file;
    const std::string path = NewestForm(o.path, notes);
    const FileResult loaded = LoadDisplayFile(path, file, {false, o.board.tty});
    for (const std::string& included : file.compiled.read)  // an include that is missing may yet appear
        inotify_add_watch(changes, FolderOf(included).c_str(), kWatchedEvents);
    if (!loaded.Done()) {
        lines.push_back("tallowmire-preview: cannot read " + PrintableText(path) + ": " + PrintableText(loaded.why));
    } else if (HasErrors(file.compiled.messages)) {
        for (const MeccaMessage& m : file.compiled.messages) lines.push_back(FormatMessage(m));
    } else {
        Console played;
        const PlayResult shown = PlayDisplay(played, file, o.board);
        console.cells = played.cells;
        console.row = played.row;
        console.column = played.column;
        for (const std::string& note : shown.notes) notes.push_back(note);
        for (const std::string& folder : shown.folders) inotify_add_watch(changes, folder.c_str(), kWatchedEvents);
        for (const MeccaMessage& m : file.compiled.messages) lines.push_back(FormatMessage(m));
    }
    for (const std::string& note : notes) lines.push_back("tallowmire-preview: " + PrintableText(note));
    return lines;
}

// Waits for a change or a key that leaves (q, Ctrl-C; other keys do
// nothing). True when the sysop leaves.
bool WaitForChange(Console& console, int changes) {
    for (;;) {
        if (TerminalWaitKeyOr(console, changes)) {
            if (LeavesPreview(ReadKey(console))) return true;
            continue;
        }
        char buffer[4096];
        while (read(changes, buffer, sizeof buffer) > 0) {
        }
        usleep(50000);  // an editor's save is often several steps: take them as one
        while (read(changes, buffer, sizeof buffer) > 0) {
        }
        return false;
    }
}

// --watch: the display played again each time a file in its folder, the
// board's, or one of the folders its linked and displayed files came from
// changes, seen by inotify, so nothing is polled. The waits are answered as
// for --png; keys only steer the watch. A version that does not compile
// keeps the last good screen. What each version's compile says is shown
// under the screen on a taller terminal, else said (once each) when the
// watch ends.
int Watch(const Options& o) {
    static Console console;
    const Fd watched(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    const int changes = watched.fd;
    if (changes < 0) {
        std::fprintf(stderr, "tallowmire-preview: cannot watch for changes: %s\n", std::strerror(errno));
        return kExitProblem;
    }
    inotify_add_watch(changes, FolderOf(ResolveDosPath(o.path)).c_str(), kWatchedEvents);
    if (!o.board.root.empty()) inotify_add_watch(changes, o.board.root.c_str(), kWatchedEvents);
    std::vector<std::string> said;
    try {
        TerminalOpen(console);
        TerminalFollowsTheCaller("tallowmire-preview");
        TerminalTakeInterruptAsKey();
        do {
            said.clear();  // what is said at the end is true of the last version
            SayUnderTheScreen(ShowVersion(o, console, changes), said);
        } while (!WaitForChange(console, changes));
    } catch (const TerminalLost&) {
        TerminalAbandon();
        return kExitProblem;
    }
    TerminalClose(console);
    SayFewerRows();
    std::vector<std::string> once;
    for (const std::string& line : said)
        if (std::find(once.begin(), once.end(), line) == once.end()) once.push_back(line);
    for (const std::string& line : once) std::fprintf(stderr, "%s\n", line.c_str());
    return 0;
}

// --png: the screen the caller is left with, as a picture.
int WritePicture(const Options& o, const DisplayFile& file) {
    static Console console;
    if (SameFile(ResolveDosPath(o.png), file.hostPath)) {
        std::fprintf(stderr, "tallowmire-preview: cannot write %s: it is the display file itself\n",
                     PrintableText(o.png).c_str());
        return kExitUsage;
    }
    const PlayResult shown = PlayDisplay(console, file, o.board);
    RemoveTemporaryOnSignal();
    try {
        WritePng(ResolveDosPath(o.png), ScreenPicture(console), kPixelWidth, kPixelHeight);
    } catch (const RunFailure& failure) {
        std::fprintf(stderr, "tallowmire-preview: %s\n", PrintableText(failure.what()).c_str());
        return kExitUsage;
    }
    return Report(file, shown);
}

// On the terminal, the sysop at the keyboard as the caller: the waits take
// real keys, and q or Ctrl-C at one leaves.
int PlayOnTerminal(Options& o, const DisplayFile& file) {
    static Console console;
    PlayResult shown;
    o.board.interactive = true;
    try {
        TerminalOpen(console);
        TerminalFollowsTheCaller("tallowmire-preview");
        TerminalTakeInterruptAsKey();
        shown.left = o.intro && !ShowIntro(console, file, o.board.caller);
        if (!shown.left) shown = PlayDisplay(console, file, o.board);
    } catch (const TerminalLost&) {
        TerminalAbandon();
        return kExitProblem;
    } catch (const RunFailure& failure) {
        TerminalAbandon();
        std::fprintf(stderr, "tallowmire-preview: %s\n", PrintableText(failure.what()).c_str());
        return kExitProblem;
    }
    TerminalClose(console);
    SayFewerRows();
    return Report(file, shown.left ? PlayResult{} : shown);  // what was not shown is not reported
}

int Preview(int argc, char** argv) {
    Options o;
    if (const int status = ParseArguments(argc, argv, o); status >= 0) return status;
    if (o.watch) {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
            std::fprintf(stderr, "tallowmire-preview: --watch needs a terminal\n");
            return kExitUsage;
        }
        return Watch(o);
    }
    DisplayFile file;
    if (const FileResult loaded = LoadDisplayFile(o.path, file, {o.check, o.board.tty}); !loaded.Done()) {
        std::fprintf(stderr, "tallowmire-preview: cannot read %s: %s\n", PrintableText(o.path).c_str(),
                     PrintableText(loaded.why).c_str());
        return kExitUsage;
    }
    if (o.check) return Report(file, {});
    if (o.trace) return TracePlay(file, o);
    if (!o.png.empty()) return WritePicture(o, file);
    if (!isatty(STDOUT_FILENO)) return IntoPipe(file, o);
    if (!isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "tallowmire-preview: standard input must be a terminal when standard output is one\n");
        return kExitUsage;
    }
    return PlayOnTerminal(o, file);
}

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    try {
        const int status = Preview(argc, argv);
        for (const std::string& note : TakeActingNotes()) std::fprintf(stderr, "tallowmire-preview: %s\n", note.c_str());
        return status;
    } catch (const std::bad_alloc&) {
        TerminalAbandon();
        std::fprintf(stderr, "tallowmire-preview: out of memory\n");
        return kExitProblem;
    }
}
