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

const char kUsage[] =
    "usage: tallowmire-preview [OPTIONS] FILE\n"
    "Shows a display file (FILE.MEC, compiled in memory, or a compiled FILE.BBS) as\n"
    "the board shows it to a caller, then says what the MECCA compiler says of it.\n"
    "  --check             only check a .mec: one FILE:LINE: message line each\n"
    "  --intro             first say what follows and how to leave it\n"
    "  --watch             stay, and play FILE again each time it (or its folder) changes;\n"
    "                      waits are answered as for --png; q or Ctrl-C leaves; what\n"
    "                      the compiler says shows under the screen on over 25 rows\n"
    "  --png OUT.png       write the screen to a PNG file instead of showing it\n"
    "  --trace             print each code as it plays instead of showing the screen:\n"
    "                      offset, bytes, meaning, FILE:LINE, then the caller's cursor\n"
    "                      and the More count after it; waits answered as for --png\n"

    "  --keys KEYS         what the caller types at waits, in order (| is Enter)\n"
    "  --priv LEVEL        twit disgrace limited normal worthy privil favored extra\n"
    "                      clerk asstsysop sysop hidden (default normal)\n"
    "  --help-level LEVEL  novice, regular (default) or expert\n"
    "  --no-ibm            a caller without IBM characters: bytes from 7F as plain ASCII\n"
    "  --pipes             the current board's pipe colour codes (|00-|31, ||, |hd ...)\n"
    "  --tty               a caller without ANSI or AVATAR graphics: no colours or cursor moves\n"
    "  --hotkeys           a caller with hot keys: More and [menu] take a key without Enter\n"
    "  --caller-keys KEYS  the caller's keys that are set, of 1-8 and A-X (default none)\n"
    "  --length N          the caller's screen length, 8-200 (default 25): when More prompts\n"
    "  --width N           the caller's screen width, 20-132 (default 80): where the board\n"
    "                      wraps its count (the screen shown stays 80x25)\n"
    "  --root DIR          the board's folder for [display] and [link] names\n"
    "  --now \"YYYY-MM-DD HH:MM:SS\"  the caller's clock (default: now)\n"
    "  --caller NAME       the caller's name for [user], [name], [first]\n"
    "  --city CITY         the caller's city for [city]\n"
    "  --system NAME       the board's name for [sys_name]\n"
    "  --sysop NAME        the sysop's name for [sysop_name]\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "When standard output is no terminal, the bytes the board sends the caller go\n"
    "there (FILE > FILE.ans keeps them), the waits answered as for --png.\n";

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


// What the compiler says of a source, on standard output; the notes of the
// display on standard error. Returns the exit status: any message at all is
// one too many for a file the sysop wants clean.
int Report(const DisplayFile& file, const PlayResult& shown) {
    SayNotes(shown);
    std::string messages;
    for (const MeccaMessage& m : file.messages) messages += FormatMessageLines(m);
    if (!WriteAll(STDOUT_FILENO, messages.data(), messages.size())) return CannotWriteOutput();
    return file.messages.empty() ? 0 : kExitProblem;
}

// One line that names what is wrong, and where to read more.
int Usage(const std::string& why) {
    std::fprintf(stderr, "tallowmire-preview: %s (see --help)\n", PrintableText(why).c_str());
    return kExitUsage;
}

// Returns -1 when the arguments are good, else the exit status.
int ParseArguments(int argc, char** argv, Options& o) {
    Caller& caller = o.board.caller;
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
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        if (arg == "--help" || arg == "-h") return WriteStandardOutput("tallowmire-preview", kUsage);
        if (arg == "--version")
            return WriteStandardOutput("tallowmire-preview", std::string("tallowmire-preview ") + kVersion + "\n");
        // The switches that take no value: each sets one flag to what it says.
        const struct {
            const char* name;
            bool* flag;
            bool value;
        } switches[] = {{"--check", &o.check, true},          {"--intro", &o.intro, true},
                        {"--watch", &o.watch, true},          {"--no-ibm", &o.board.ibmCharacters, false},
                        {"--hotkeys", &o.board.hotKeys, true}, {"--tty", &o.board.tty, true},
                        {"--pipes", &o.board.pipes, true},    {"--trace", &o.trace, true}};
        const auto flag = std::find_if(std::begin(switches), std::end(switches), [&](const auto& s) { return arg == s.name; });
        if (flag != std::end(switches)) {
            *flag->flag = flag->value;
            continue;
        }
        static const char* const kTakesValue[] = {"--png", "--keys", "--caller", "--city", "--system", "--sysop",
                                                  "--priv", "--help-level", "--now", "--root", "--caller-keys",
                                                  "--length", "--width"};
        if (std::find_if(std::begin(kTakesValue), std::end(kTakesValue), [&](const char* o) { return arg == o; }) ==
            std::end(kTakesValue))
            return Usage("unknown option " + arg);
        if (!hasValue) return Usage(arg + " needs a value");
        ++i;
        if (arg == "--png") o.png = value;
        else if (arg == "--keys") o.board.keys = value;
        else if (arg == "--caller") caller.name = value;
        else if (arg == "--city") caller.city = value;
        else if (arg == "--system") caller.systemName = value;
        else if (arg == "--sysop") caller.sysopName = value;
        else if (arg == "--length" || arg == "--width") {
            const bool length = arg == "--length";
            const int low = length ? 8 : 20, high = length ? 200 : 132;
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || n < low || n > high)
                return Usage(arg + " takes a number of " + std::to_string(low) + " to " + std::to_string(high) +
                             ", not " + value);
            (length ? o.board.length : o.board.width) = int(n);
        } else if (arg == "--caller-keys") {
            for (const char key : value)
                if (!IsCallerKey(key)) return Usage("--caller-keys takes the keys 1-8 and A-X, not " + std::string(1, key));
            caller.keys.clear();
            for (const char key : UpperCase(value))
                if (caller.keys.find(key) == std::string::npos) caller.keys += key;
        } else if (arg == "--priv") {
            if (!(caller.privilege = PrivilegeLetter(value))) return Usage("no such privilege level: " + value);
        } else if (arg == "--help-level") {
            if (value == "novice") caller.help = HelpLevel::Novice;
            else if (value == "regular") caller.help = HelpLevel::Regular;
            else if (value == "expert") caller.help = HelpLevel::Expert;
            else return Usage("no such help level: " + value);
        } else if (arg == "--now") {
            if (!ParseMoment(value, caller.now)) return Usage("--now takes \"YYYY-MM-DD HH:MM:SS\", not " + value);
        } else if (arg == "--root") {
            char absolute[PATH_MAX];
            const std::string host = ResolveDosPath(value);
            if (!realpath(host.c_str(), absolute)) return Usage("cannot use " + value + " as the board's folder: " + std::strerror(errno));
            if (!IsFolder(absolute)) return Usage("--root takes the board's folder; " + value + " is no folder");
            o.board.root = absolute;
            KeepIncludesInside(absolute);  // a source's [include]s and [copy]s stay in the board's folder too
        }
    }
    if (o.path.empty()) return Usage("no FILE given");
    if (int(o.check) + int(o.trace) + int(o.watch) + int(!o.png.empty()) > 1)
        return Usage("--check, --png, --trace and --watch go one at a time");
    // A source is what --check reads: .mec where the name has none.
    if (o.check && BaseName(o.path).find('.') == std::string::npos) o.path += ".mec";
    return -1;
}

// What the notes and the compiler say, on standard error, when standard
// output carries something else; the exit status as Report gives it.
int SayOnStandardError(const DisplayFile& file, const PlayResult& shown) {
    SayNotes(shown);
    for (const MeccaMessage& m : file.messages) std::fputs(FormatMessageLines(m).c_str(), stderr);
    return file.messages.empty() ? 0 : kExitProblem;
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
    return SayOnStandardError(file, shown);
}

// --trace: each code on standard output as it plays, as a debugger traces
// instructions; the waits answered as for --png.
int TracePlay(const DisplayFile& file, Options& o) {
    static Console console;
    o.board.trace = stdout;
    const PlayResult shown = PlayDisplay(console, file, o.board);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return CannotWriteOutput();
    return SayOnStandardError(file, shown);
}

// The words before a first run's preview: what the screen shows and how to
// leave it, for a few seconds or until a key. False when the key leaves.
// After the terminal is given back: a view of fewer rows than the caller's.
void SayFewerRows() {
    if (TerminalShowedFewerRows())
        SayToSysop("tallowmire-preview: the terminal had 24 rows: it showed the 24 of the caller's 25 rows that held "
                   "the cursor");
}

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

// --watch: the display played again each time a file in its folder, the
// board's, or one of the folders its linked and displayed files came from
// changes, seen by inotify, so nothing is polled. The waits are answered as
// for --png; keys only steer the watch. A version that does not compile
// keeps the last good screen. What each version's compile says is shown
// under the screen on a taller terminal, else said when the watch ends.
int Watch(Options& o) {
    static Console console;
    const int changes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (changes < 0) {
        std::fprintf(stderr, "tallowmire-preview: cannot watch for changes: %s\n", std::strerror(errno));
        return kExitProblem;
    }
    const uint32_t events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB;
    inotify_add_watch(changes, FolderOf(ResolveDosPath(o.path)).c_str(), events);
    if (!o.board.root.empty()) inotify_add_watch(changes, o.board.root.c_str(), events);
    std::vector<std::string> said;
    try {
        TerminalOpen(console);
        TerminalFollowsTheCaller("tallowmire-preview");
        TerminalTakeInterruptAsKey();
        for (;;) {
            std::vector<std::string> notes, lines;
            DisplayFile file;
            std::string why;
            const std::string path = NewestForm(o.path, notes);
            const bool loaded = LoadDisplayFile(path, file, why, false, o.board.tty);
            for (const std::string& included : file.read)  // an include that is missing may yet appear
                inotify_add_watch(changes, FolderOf(included).c_str(), events);
            if (!loaded) {
                lines.push_back("tallowmire-preview: cannot read " + PrintableText(path) + ": " + PrintableText(why));
            } else if (HasErrors(file.messages)) {
                for (const MeccaMessage& m : file.messages) lines.push_back(FormatMessage(m));  // the last good screen stays
            } else {
                Console played;
                const PlayResult shown = PlayDisplay(played, file, o.board);
                console.cells = played.cells;
                console.row = played.row;
                console.column = played.column;
                for (const std::string& note : shown.notes) notes.push_back(note);
                for (const std::string& folder : shown.folders) inotify_add_watch(changes, folder.c_str(), events);
                for (const MeccaMessage& m : file.messages) lines.push_back(FormatMessage(m));
            }
            for (const std::string& note : notes) lines.push_back("tallowmire-preview: " + PrintableText(note));
            said.clear();  // what is said at the end is true of the last version
            SayUnderTheScreen(lines, said);
            // A change, or a key: only q and Ctrl-C leave.
            bool leave = false;
            for (bool changed = false; !changed && !leave;) {
                if (TerminalWaitKeyOr(console, changes)) {
                    const std::string key = ReadKey(console);
                    leave = LeavesPreview(key);
                    continue;
                }
                char buffer[4096];
                while (read(changes, buffer, sizeof buffer) > 0) {
                }
                usleep(50000);  // an editor's save is often several steps: take them as one
                while (read(changes, buffer, sizeof buffer) > 0) {
                }
                changed = true;
            }
            if (leave) break;
        }
    } catch (const TerminalLost&) {
        TerminalAbandon();
        close(changes);
        return kExitProblem;
    }
    TerminalClose(console);
    close(changes);
    SayFewerRows();
    std::vector<std::string> once;
    for (const std::string& line : said)
        if (std::find(once.begin(), once.end(), line) == once.end()) once.push_back(line);
    for (const std::string& line : once) std::fprintf(stderr, "%s\n", line.c_str());
    return 0;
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
    std::string why;
    if (!LoadDisplayFile(o.path, file, why, o.check, o.board.tty)) {
        std::fprintf(stderr, "tallowmire-preview: cannot read %s: %s\n", PrintableText(o.path).c_str(),
                     PrintableText(why).c_str());
        return kExitUsage;
    }
    if (o.check) return Report(file, {});
    if (o.trace) return TracePlay(file, o);
    static Console console;
    if (!o.png.empty()) {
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
    if (!isatty(STDOUT_FILENO)) return IntoPipe(file, o);
    if (!isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "tallowmire-preview: standard input must be a terminal when standard output is one\n");
        return kExitUsage;
    }
    PlayResult shown;
    o.board.interactive = true;
    try {
        TerminalOpen(console);
        TerminalFollowsTheCaller("tallowmire-preview");
        TerminalTakeInterruptAsKey();
        if (o.intro && !ShowIntro(console, file, o.board.caller)) throw PreviewLeft{};
        shown = PlayDisplay(console, file, o.board);
    } catch (const PreviewLeft&) {
        TerminalClose(console);
        SayFewerRows();
        return Report(file, {});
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
    return Report(file, shown);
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
