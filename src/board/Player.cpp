#include "board/Player.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "board/BoardScreen.h"
#include "console/FrontEnd.h"
#include "host/DosPath.h"
#include "mecca/DisplayCodes.h"

namespace {

constexpr int kScreenLength = 25;
constexpr int kWidth = 80;
constexpr int kLinkLimit = 8;      // displays open at once, the first included
constexpr int kHandOverLimit = 16; // files one display hands over to
constexpr char kEnter = '\r';
constexpr const char* kMessageAttributes = "PCRSAFOKLHXG!$TU";

// How a file (or a display) ends.
enum class End { Going, Done, Quit, Display, ExitAll, Stop };

// What belongs to one display: a [link]ed file starts with its linker's
// values, and what it changes ends with it.
struct DisplayState {
    bool moreOn = true;
    bool nonStop = false;
    bool answersRequired = false;
    std::string onExit;
    bool handledSinceOnExit = false;  // any byte since the display began or the last [onexit]
};

struct FileRun {
    const DisplayFile* file;
    size_t pos = 0;
    bool skipNextLf = false;
    std::string next;  // the file [display] names
};

// The board and its caller for one preview.
struct Board {
    BoardScreen screen;
    const BoardOptions& options;
    Caller caller;
    size_t keyAt = 0;
    std::string keysOn;  // keys 1-8 set by [key1]..[key8]
    // The board's idea of the screen: counters held at the screen, and the
    // display line and column that More counts with.
    int rowCounter = 1, columnCounter = 1, displayLine = 1, displayColumn = 1;
    int remembered = 7;
    bool rememberedUnknown = false;
    enum class Escape { None, Started, Sequence } escape = Escape::None;
    std::string sequence;
    std::string lastMenuAnswer;
    int openDisplays = 0;
    size_t read = 0, sent = 0;
    bool stopped = false;
    PlayResult result;
    std::set<std::string> noted;
};

void Note(Board& b, const std::string& note) {
    if (b.noted.insert(note).second) b.result.notes.push_back(note);
}

void Stop(Board& b, const std::string& note) {
    if (!b.stopped) Note(b, note);
    b.stopped = true;
}

// ---- reading the file

int Next(Board& b, FileRun& r) {
    if (b.stopped || r.pos >= r.file->bytes.size()) return -1;
    if (++b.read > kReadLimit) {
        Stop(b, "the display ends after " + std::to_string(kReadLimit) + " bytes read (a [goto] or [top] loop?)");
        return -1;
    }
    return uint8_t(r.file->bytes[r.pos++]);
}

int Peek(const FileRun& r) { return r.pos < r.file->bytes.size() ? uint8_t(r.file->bytes[r.pos]) : -1; }

// Bytes up to the first of 20 or less, which is eaten (a CR with its LF);
// runs inside are expanded, and one of such a byte ends the word.
std::string ReadWord(Board& b, FileRun& r) {
    std::string word;
    for (int c = Next(b, r); c >= 0; c = Next(b, r)) {
        if (c == 0x19) {
            const int ch = Next(b, r), n = Next(b, r);
            if (ch < 0 || n < 0) break;
            word.append(size_t(n), char(ch));
            if (ch <= 0x20) break;
            continue;
        }
        if (c <= 0x20) {
            if (c == '\r' && Peek(r) == '\n') Next(b, r);
            break;
        }
        word += char(c);
    }
    while (!word.empty() && word.back() == ' ') word.pop_back();
    return word;
}

// Bytes up to and including the next LF; runs expanded, blanks trimmed.
std::string ReadLine(Board& b, FileRun& r) {
    std::string line;
    for (int c = Next(b, r); c >= 0 && c != '\n'; c = Next(b, r)) {
        if (c == 0x19) {
            const int ch = Next(b, r), n = Next(b, r);
            if (ch >= 0 && n >= 0) line.append(size_t(n), char(ch));
        } else if (c != '\r') {
            line += char(c);
        }
    }
    const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
    return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

// Drops everything up to and including the next CR LF (no line end shown);
// without one, the rest of the file.
void SkipLine(Board& b, FileRun& r) {
    for (int c = Next(b, r); c >= 0; c = Next(b, r))
        if (c == '\r' && Peek(r) == '\n') {
            Next(b, r);
            return;
        }
}

void SkipFile(FileRun& r) { r.pos = r.file->bytes.size(); }

// Skips to the code 0F x; without one, the rest of the file.
void SkipTo(Board& b, FileRun& r, int x) {
    for (int c = Next(b, r); c >= 0; c = Next(b, r))
        if (c == 0x0F && Peek(r) == x) {
            Next(b, r);
            return;
        }
}

// ---- the output stage: bytes to the caller, with the board's counters

void Send(Board& b, const std::string& bytes) {
    b.sent += bytes.size();
    if (b.sent > kSendLimit) return Stop(b, "the display ends after " + std::to_string(kSendLimit) + " bytes sent");
    BoardReceive(b.screen, bytes);
}

void Send(Board& b, char byte) { Send(b, std::string(1, byte)); }

void NextRow(Board& b) {
    b.rowCounter = std::min(kScreenLength, b.rowCounter + 1);
    ++b.displayLine;
}

void SendGlyph(Board& b, uint8_t byte) {
    Send(b, char(byte));
    ++b.displayColumn;
    if (++b.columnCounter > kWidth) {
        b.columnCounter = b.displayColumn = 1;
        NextRow(b);
    }
}

void SendText(Board& b, const std::string& text) {
    for (const char ch : text) SendGlyph(b, uint8_t(ch));
}

void SendLineEnd(Board& b) {
    Send(b, "\r\n");
    b.columnCounter = b.displayColumn = 1;
    NextRow(b);
}

void SendCarriageReturn(Board& b) {
    Send(b, '\r');
    b.columnCounter = b.displayColumn = 1;
}

// A logged-on caller gets blanks to the next tab stop, 9 - (column mod 8) of them.
void SendTab(Board& b) {
    const int blanks = 9 - b.columnCounter % 8;
    Send(b, std::string(size_t(blanks), ' '));
    b.columnCounter += blanks;
    if (b.columnCounter > kWidth) {
        b.columnCounter = b.displayColumn = 1;
        NextRow(b);
    }
}

void ClearScreen(Board& b) {
    Send(b, "\x1b[H\x1b[0;30;36m\x1b[2J\x1b[J");
    b.rowCounter = b.columnCounter = b.displayLine = b.displayColumn = 1;
    b.remembered = 3;
    b.rememberedUnknown = false;
}

// What the board makes of a cursor sequence it passes on (the first 23
// bytes of its parameters), kept within the screen.
void TrackSequence(Board& b, char final) {
    int numbers[2] = {0, 0}, count = 0;
    for (const char ch : b.sequence) {
        if (ch == ';' && count < 1) ++count;
        else if (ch >= '0' && ch <= '9') numbers[count] = std::min(999, numbers[count] * 10 + (ch - '0'));
    }
    const int first = std::max(1, numbers[0]), second = std::max(1, numbers[1]);
    int row = b.rowCounter, column = b.columnCounter;
    switch (final) {
    case 'H': case 'f': row = first, column = second; break;
    case 'A': row -= first; break;
    case 'B': row += first; break;
    case 'C': column += first; break;
    case 'D': column -= first; break;
    case 'G': column = first; break;
    case 'd': row = first; break;
    case 'J':
        if (numbers[0] != 2) return;
        row = column = 1;
        break;
    default: return;
    }
    b.rowCounter = b.displayLine = std::clamp(row, 1, kScreenLength);
    b.columnCounter = b.displayColumn = std::clamp(column, 1, kWidth);
}

// A byte sent as the board sends any byte: escape sequences pass raw and
// uncounted, line ends, CRs, tabs, clear screen, BS and BEL act, anything
// else takes a column.
void SendByte(Board& b, uint8_t byte) {
    if (b.escape == Board::Escape::Started) {
        Send(b, char(byte));
        b.escape = byte == '[' ? Board::Escape::Sequence : Board::Escape::None;
        b.sequence.clear();
        return;
    }
    if (b.escape == Board::Escape::Sequence) {
        if (byte == '\r' || byte == '\n' || byte == 0x0C) {
            b.escape = Board::Escape::None;  // ends it early, for the board
        } else {
            Send(b, char(byte));
            if (byte >= 0x40 && byte <= 0x7E) {
                b.escape = Board::Escape::None;
                TrackSequence(b, char(byte));
            } else if (b.sequence.size() < 23) {
                b.sequence += char(byte);
            }
            return;
        }
    }
    switch (byte) {
    case 0x1B:
        Send(b, char(byte));
        b.escape = Board::Escape::Started;
        break;
    case '\n': SendLineEnd(b); break;
    case '\r': SendCarriageReturn(b); break;
    case '\t': SendTab(b); break;
    case 0x0C: ClearScreen(b); break;
    case '\b':
        Send(b, '\b');
        --b.columnCounter;
        --b.displayColumn;
        break;
    case 0x07: Send(b, '\a'); break;
    default: SendGlyph(b, byte); break;
    }
}

// A new attribute as SGR from the one the board remembers (bit 7: blink).
void SetAttribute(Board& b, int n) {
    const int fg = n & 0x0F, bg = (n >> 4) & 7;
    const bool blinks = n & 0x80;
    std::vector<std::string> parts;
    const auto colour = [](char kind, int dos) { return std::string(1, kind) + char('0' + AnsiColour(dos)); };
    if (!b.rememberedUnknown && n == b.remembered) {
        if (blinks) Send(b, "\x1b[5m");
        return;
    }
    if (b.rememberedUnknown) {
        Send(b, "\x1b[0m");
        if (blinks && (fg & 8)) {
            parts = {"1", colour('3', fg), colour('4', bg)};
        } else {
            parts = {"0"};
            if (!blinks && (fg & 8)) parts.push_back("1");
            if ((fg & 7) != 7) parts.push_back(colour('3', fg));
            if (bg != 0) parts.push_back(colour('4', bg));
        }
        if (blinks) parts.push_back("5");
    } else {
        int oldFg = b.remembered & 0x0F, oldBg = (b.remembered >> 4) & 7;
        if ((b.remembered & 0x80) && !blinks) {
            parts.push_back("0");
            oldFg = 7;
            oldBg = 0;
        }
        if (fg != oldFg) {
            if ((fg & 8) != (oldFg & 8)) {
                parts.push_back((fg & 8) ? "1" : "0");
                if (fg & 8) oldFg |= 8;
                else oldFg = 7, oldBg = 0;
            }
            if ((fg & 7) != (oldFg & 7)) parts.push_back(colour('3', fg));
        }
        if (bg != oldBg) parts.push_back(colour('4', bg));
        if (blinks) parts.push_back("5");
    }
    std::string sgr = "\x1b[";
    for (size_t i = 0; i < parts.size(); ++i) sgr += (i ? ";" : "") + parts[i];
    Send(b, sgr + "m");
    b.remembered = n;
    b.rememberedUnknown = n == 0xFF;  // the board's signed byte reads -1
}

// ---- the caller's keys

// A key from the keyboard (interactive only): one with a character code.
bool RealKey(Board& b, char& key) {
    if (!b.options.interactive) return false;
    BoardSync(b.screen);
    for (;;) {
        const std::string typed = WaitKey(b.screen.console);
        if (typed.size() == 1) {
            key = typed[0];
            return true;
        }
    }
}

// The next key: from the keys given, else (interactive) from the keyboard.
// False when there is none.
bool NextKey(Board& b, char& key, bool take = true) {
    if (b.keyAt < b.options.keys.size()) {
        key = b.options.keys[b.keyAt] == '|' ? kEnter : b.options.keys[b.keyAt];
        if (take) ++b.keyAt;
        return true;
    }
    return RealKey(b, key);
}

// A line the caller types on the keyboard (interactive only), echoed as it
// is typed; Backspace takes a character back. False when nobody types.
bool TypedLine(Board& b, std::string& line) {
    line.clear();
    if (!b.options.interactive) return false;
    for (char key; RealKey(b, key) && key != kEnter;) {
        if (key == '\b' || key == 0x7F) {
            if (line.empty()) continue;
            line.pop_back();
            Send(b, "\b \b");
            --b.columnCounter;
            --b.displayColumn;
        } else if (uint8_t(key) >= 0x20) {
            line += key;
            SendGlyph(b, uint8_t(key));
        }
    }
    return true;
}

// The caller's answer at a wait that reads a line: a key given (echoed here),
// or the first character of a typed line; Enter for an empty one.
bool Answer(Board& b, char& key) {
    if (b.keyAt < b.options.keys.size()) {
        NextKey(b, key);
        if (key != kEnter) SendGlyph(b, uint8_t(key));
        return true;
    }
    std::string line;
    if (!TypedLine(b, line)) return false;
    key = line.empty() ? kEnter : line[0];
    return true;
}

// ---- waits

// The More prompt; Quit when the caller answers n.
End More(Board& b, DisplayState& st) {
    for (;;) {
        Send(b, "\x1b[K");
        SendText(b, "More [Y,n,=]? ");
        // A key given that More does not take waits for the next wait.
        char key = kEnter, next = 0;
        const bool given = b.keyAt < b.options.keys.size() && NextKey(b, next, false);
        if (!given || std::string("\rYyNn=").find(next) != std::string::npos) Answer(b, key);
        SendCarriageReturn(b);
        Send(b, "\x1b[K");
        b.displayLine = 1;
        const char answer = char(std::toupper(uint8_t(key)));
        if (answer == 'N') return End::Quit;
        if (answer == '=') st.nonStop = true;
        if (answer == 'N' || answer == '=' || answer == 'Y' || key == kEnter) return End::Going;
        SendText(b, "Use \"Y\" for YES, \"N\" for NO, and \"=\" for non-stop.  ");
    }
}

End MoreCheck(Board& b, DisplayState& st) {
    if (!st.moreOn || b.displayColumn != 1 || b.displayLine < kScreenLength) return End::Going;
    if (st.nonStop) {
        b.displayLine = 1;
        return End::Going;
    }
    return More(b, st);
}

void PressEnter(Board& b, DisplayState& st, FileRun& r) {
    SendText(b, "Press ENTER to continue ");
    for (char key; NextKey(b, key) && key != kEnter;) {
    }
    SendLineEnd(b);
    b.displayLine = 1;
    st.nonStop = false;
    r.skipNextLf = true;
}

End Menu(Board& b, DisplayState& st, const std::string& accepted) {
    st.nonStop = false;
    b.displayLine = 1;
    b.lastMenuAnswer.clear();
    std::string list = accepted;
    for (char& ch : list) ch = char(std::toupper(uint8_t(ch)));
    for (;;) {
        char key;
        if (!Answer(b, key)) {
            b.result.waiting = true;
            Stop(b, "the display waits at a [menu] for one of \"" + accepted + "\": no keys left");
            return End::Stop;
        }
        SendLineEnd(b);
        const bool emptyAccepted = !st.answersRequired || list.find('|') != std::string::npos;
        std::string answer;
        if (key == kEnter && emptyAccepted) answer = "|";
        else if (key == ' ' && emptyAccepted) answer = " ";
        else if (key != kEnter && key != ' ' && list.find(char(std::toupper(uint8_t(key)))) != std::string::npos)
            answer = std::string(1, char(std::toupper(uint8_t(key))));
        if (!answer.empty()) {
            b.lastMenuAnswer = answer;
            return End::Going;
        }
        if (uint8_t(key) >= 0x20) SendText(b, std::string("I don't understand \"") + key + "\".  ");
        SendText(b, "Try again: ");
    }
}

End ReadAnswer(Board& b, DisplayState& st) {
    std::string answer;
    TypedLine(b, answer);  // the sample caller types nothing: only a real one answers
    SendLineEnd(b);
    b.caller.answer = answer;
    b.displayLine = 1;
    const bool meaningful = std::any_of(answer.begin(), answer.end(),
                                        [](char ch) { return std::isalnum(uint8_t(ch)) || uint8_t(ch) >= 0x7F; });
    if (st.answersRequired && !meaningful) {
        SendText(b, "Try again: ");
        b.result.waiting = true;
        Stop(b, "the display waits at a [readln] that needs an answer");
        return End::Stop;
    }
    return End::Going;
}

// ---- tests

bool LevelAtLeast(const Board& b, int letter) {
    return !std::isdigit(letter) && PrivilegeLevel(b.caller.privilege) >= PrivilegeLevel(char(letter));
}

bool KeyOn(const Board& b, char key) { return b.keysOn.find(char(std::toupper(uint8_t(key)))) != std::string::npos; }

// The privilege test 10 c; fails into the rest of the line, or the file.
void Privilege(Board& b, const DisplayCode& code, FileRun& r, int letter, const std::string& word) {
    const long mine = PrivilegeLevel(b.caller.privilege);
    const int upper = std::toupper(letter);
    const bool digit = std::isdigit(letter);
    const std::string_view name = code.name;
    bool passes = true, wholeFile = false;
    if (name == "level at least") passes = !digit && mine >= PrivilegeLevel(char(upper));
    else if (name == "level at most") passes = !digit && mine <= PrivilegeLevel(char(upper));
    else if (name == "level or key equal") passes = digit ? KeyOn(b, char(letter)) : mine == PrivilegeLevel(char(upper));
    else if (name == "level or key not equal") passes = digit ? !KeyOn(b, char(letter)) : mine != PrivilegeLevel(char(upper));
    else if (name == "acs") passes = AccessAllowed(b.caller, word);
    else if (name == "acsfile") passes = AccessAllowed(b.caller, word), wholeFile = true;
    else passes = LevelAtLeast(b, upper), wholeFile = true;  // "level at least, else the rest of the file" and any other byte
    if (passes) return;
    if (wholeFile) SkipFile(r);
    else SkipLine(b, r);
}

bool FileExists(Board& b, const FileRun& r, const std::string& name, time_t* modified = nullptr) {
    const std::string folder = b.options.root.empty() ? FolderOf(r.file->hostPath) : b.options.root;
    struct stat info {};
    const bool dos = name.size() > 1 && (name[0] == '\\' || name[1] == ':');
    if (stat((dos ? ResolveDosPath(name) : ResolveDosPathIn(folder, name)).c_str(), &info) != 0) return false;
    if (modified) *modified = info.st_mtime;
    return true;
}

// Whether a board test (17 c) skips the rest of the line for this caller.
bool BoardTestSkips(Board& b, const FileRun& r, std::string_view name, const std::string& arg, const std::string& bytes) {
    const auto number = [&] { return arg.empty() ? 0L : std::atol(arg.c_str()); };
    const auto lower = [](std::string text) {
        for (char& ch : text) ch = char(std::tolower(uint8_t(ch)));
        return text;
    };
    if (name == "tagged" || name == "hotkeys" || name == "islocal" || name == "maxed" || name == "permanent" ||
        name == "node_avail" || name == "riphasfile" || name == "iffsr (full-screen reader)" || name == "msg_next" ||
        name == "msg_prior" || name == "msg_echo" || name == "msg_matrix" || name == "msg_conf" ||
        name == "msg_fileattach" || name == "hotflash")
        return true;
    if (name == "iftask") return number() != 1;
    if (name == "iflang") return number() != 0;
    if (name == "ifentered") return lower(arg) != lower(b.caller.answer);
    if (name == "ifexist") return !FileExists(b, r, arg);
    if (name == "filenew") {
        time_t modified = 0;
        std::tm lastCall{0, 2, 18, 20, 11, 125, 0, 0, -1};  // 20 Dec 25 18:02:11
        return !FileExists(b, r, arg, &modified) || modified < std::mktime(&lastCall);
    }
    if (name == "node_online") return arg != "1";
    if (name == "ifkey") return std::any_of(arg.begin(), arg.end(), [&](char k) { return std::isalnum(uint8_t(k)) && !KeyOn(b, k); });
    if (name == "ifnotkey") return std::any_of(arg.begin(), arg.end(), [&](char k) { return KeyOn(b, k); });
    if (name == "incity") return lower(b.caller.city).find(lower(arg)) == std::string::npos;
    if (name == "xpirein") return arg.empty() || !std::isdigit(uint8_t(arg[0]));
    if (name == "novice") return b.caller.help != HelpLevel::Novice;
    if (name == "regular") return b.caller.help != HelpLevel::Regular;
    if (name == "expert") return b.caller.help != HelpLevel::Expert;
    if (name == "msg_attr") return std::string(kMessageAttributes).find(char(std::toupper(uint8_t(bytes.back())))) == std::string::npos;
    if (name == "iftime") {
        const std::tm now = *std::localtime(&b.caller.now);
        const int op = uint8_t(bytes[2]), mine = now.tm_hour * 60 + now.tm_min;
        const int then = (uint8_t(bytes[3]) - 1) * 60 + (uint8_t(bytes[4]) - 1);
        const bool holds = op == 1 ? mine > then : op == 2 ? mine < then : op == 3 ? mine == then
                         : op == 4 ? mine != then : op == 5 ? mine >= then : op == 6 ? mine <= then : false;
        return !holds;
    }
    return false;
}

// ---- the codes

End PlayDisplayOf(Board& b, DisplayState& st, const DisplayFile& first);

End Link(Board& b, const DisplayState& st, const FileRun& r, const std::string& name) {
    if (b.openDisplays >= kLinkLimit) return End::Going;  // nested too deep: nothing shown, as on the board
    DisplayFile linked;
    const Lookup found = FindDisplayFile(name, b.options.root, FolderOf(r.file->hostPath), linked);
    if (found == Lookup::OutsideRoot) {
        Stop(b, "the display ends: [link]" + name + " in " + r.file->name + " leaves the board's folder");
        return End::Stop;
    }
    if (found == Lookup::Missing) {
        Note(b, "[link]" + name + " in " + r.file->name + ": no such file; nothing shown, the file goes on");
        return End::Going;
    }
    DisplayState inner = st;
    inner.answersRequired = false;
    inner.onExit.clear();
    inner.handledSinceOnExit = false;
    const End end = PlayDisplayOf(b, inner, linked);
    return end == End::ExitAll || end == End::Stop ? end : End::Going;
}

// What needs board data the preview does not have: nothing, and a note.
void NotShown(Board& b, const std::string& what) { Note(b, what + " needs the board itself: nothing shown"); }

End DataCode(Board& b, DisplayState& st, FileRun& r, const std::string& bytes) {
    const uint8_t c = uint8_t(bytes[1]);
    std::string text;
    if (CallerText(b.caller, bytes, text)) {
        SendText(b, text);
    } else if (c == 0x01) {
        NotShown(b, "the quote file (06 01)");
        r.skipNextLf = true;
    } else if (c == 0x07) {
        if (b.options.interactive) {
            BoardSync(b.screen);
            FrontEndShow(b.screen.console);
            usleep(500000);
        }
    } else if (c == 0x0E) {
        Stop(b, "the display ends: [hangup]");
        return End::Stop;
    } else if (c == 0x15 || c == 0x16) {
        st.answersRequired = c == 0x15;
    }
    return End::Going;
}

End FlowCode(Board& b, DisplayState& st, FileRun& r, std::string_view name, const std::string& arg, int byte) {
    if (name == "nocolor") SkipTo(b, r, 'e');
    else if (name == "rip") SkipTo(b, r, 'I');
    else if (name == "onexit") st.onExit = arg;
    else if (name == "quit") return End::Quit;
    else if (name == "display") {
        r.skipNextLf = false;
        if (st.handledSinceOnExit) st.onExit.clear();
        r.next = arg;
        return End::Display;
    } else if (name == "top" || name == "goto") {
        r.skipNextLf = false;
        r.pos = name == "top" ? 0 : size_t(std::atol(arg.substr(0, 5).c_str()));
    } else if (name == "menu") return Menu(b, st, arg);
    else if (name == "choice") {
        if (b.lastMenuAnswer != std::string(1, char(std::toupper(byte)))) SkipLine(b, r);
    } else if (name == "readln") return ReadAnswer(b, st);
    else if (name == "dos") NotShown(b, "[dos] (0F 43): an outside program");
    else if (name == "language") NotShown(b, "[language] (0F 4C): the language menu");
    return End::Going;
}

// One AVATAR code: c is the byte after 16; its arguments come from the file.
End Avatar(Board& b, FileRun& r, int c, int depth = 0) {
    while (c == 0x09 || c == 0x0E) c = Next(b, r);  // nothing sent; the next byte is another code
    if (c < 0 || depth > 8) return End::Going;
    switch (c) {
    case 0x01: {
        const int a = Next(b, r);
        if (a < 0) break;
        SetAttribute(b, a == 0x10 ? (Next(b, r) & 0x7F) : a);
        break;
    }
    case 0x02:
        Send(b, "\x1b[5m");
        b.remembered |= 0x80;
        break;
    case 0x03: Send(b, "\x1b[A"), --b.rowCounter, --b.displayLine; break;
    case 0x04: Send(b, "\x1b[B"), ++b.rowCounter, ++b.displayLine; break;
    case 0x05: Send(b, "\x1b[D"), --b.columnCounter, --b.displayColumn; break;
    case 0x06: Send(b, "\x1b[C"), ++b.columnCounter, ++b.displayColumn; break;
    case 0x07: Send(b, "\x1b[K"); break;
    case 0x08: {
        const int row = Next(b, r), column = Next(b, r);
        if (row < 0 || column < 0) break;
        Send(b, "\x1b[" + std::to_string(row) + (column == 1 ? "" : ";" + std::to_string(column)) + "H");
        b.rowCounter = b.displayLine = row;
        b.columnCounter = b.displayColumn = column;
        break;
    }
    case 0x0F: {
        std::string erase = "\x1b[K";
        for (int row = b.rowCounter; row < kScreenLength; ++row) erase += "\r\n\x1b[K";
        Send(b, erase + "\x1b[" + std::to_string(b.rowCounter) + ";" + std::to_string(b.columnCounter) + "H");
        break;
    }
    case 0x19: {
        const int length = Next(b, r);
        std::string pattern;
        for (int i = 0; i < std::min(length, 24); ++i) pattern += char(Next(b, r));
        const int count = Next(b, r);
        if (length < 0 || count < 0) break;
        pattern = pattern.substr(0, pattern.find('\0'));
        for (int i = 0; i < count && !b.stopped; ++i)
            for (const char ch : pattern) SendByte(b, uint8_t(ch));
        break;
    }
    case 0x0C: case 0x0D: {
        const int attribute = Next(b, r), fill = c == 0x0D ? Next(b, r) : ' ', rows = Next(b, r), columns = Next(b, r);
        if (columns < 0) break;
        SetAttribute(b, attribute);
        for (int row = 0; row <= rows; ++row)
            Send(b, "\x1b[" + std::to_string(b.rowCounter + row) + ";" + std::to_string(b.columnCounter) + "H" +
                        std::string(size_t(columns + 1), char(fill)));
        Send(b, "\x1b[" + std::to_string(b.rowCounter) + ";" + std::to_string(b.columnCounter) + "H");
        break;
    }
    case 0x0A: case 0x0B:  // nothing sent; each of the next five bytes is another code
        for (int i = 0; i < 5 && !b.stopped; ++i) {
            const int another = Next(b, r);
            if (another < 0) break;
            Avatar(b, r, another, depth + 1);
        }
        break;
    default: break;  // swallowed
    }
    return End::Going;
}

End BoardCode(Board& b, DisplayState& st, FileRun& r, const DisplayCode& code, const std::string& bytes,
              const std::string& arg) {
    const std::string_view name = code.name;
    std::string text;
    if (CallerText(b.caller, bytes.substr(0, code.bytes.size()), text)) {
        SendText(b, text);
        return End::Going;
    }
    if (name == "exit") return End::ExitAll;
    if (name == "link") return Link(b, st, r, arg);
    if (name == "setpriv") b.caller.privilege = char(std::toupper(uint8_t(bytes.back())));
    else if (name == "priv_up" || name == "priv_down") {
        static const std::string order = "TDLNWPFECASH";
        const size_t at = order.find(b.caller.privilege);
        if (at != std::string::npos)
            b.caller.privilege = order[name == "priv_up" ? std::min(at + 1, order.size() - 1) : (at ? at - 1 : 0)];
    } else if (name == "key toggle") {
        const char key = bytes.back();
        if (KeyOn(b, key)) b.keysOn.erase(b.keysOn.find(key), 1);
        else b.keysOn += key;
    } else if (name == "keyon" || name == "keyoff") {
        for (const char key : arg) {
            const char k = char(std::toupper(uint8_t(key)));
            if (name == "keyon" && !KeyOn(b, k)) b.keysOn += k;
            if (name == "keyoff" && KeyOn(b, k)) b.keysOn.erase(b.keysOn.find(k), 1);
        }
    } else if (name == "mex") NotShown(b, "[mex] (17 6E): a MEX program");
    else if (name == "tune") NotShown(b, "[tune] (17 75): a tune");
    else if (name.rfind("xtern", 0) == 0) NotShown(b, "[" + std::string(name) + "]: an outside program");
    else if (name == "msg_checkmail" || name == "newfiles" || name == "leave_comment" || name == "alist_file" ||
             name == "alist_msg" || name == "who_is_on" || name == "area list")
        NotShown(b, "[" + std::string(name) + "]: a board feature");
    else if (BoardTestSkips(b, r, name, arg, bytes)) SkipLine(b, r);
    return End::Going;
}

// A code that starts with byte (06, 0F, 10, 16 or 17), found in the table
// by its bytes, then its arguments read as the board reads them.
End Code(Board& b, DisplayState& st, FileRun& r, int byte) {
    const std::string& all = r.file->bytes;
    const std::string ahead = std::string(1, char(byte)) + all.substr(r.pos, std::min<size_t>(3, all.size() - r.pos));
    if (byte == 0x16) {  // AVATAR arguments depend on more than the table says
        const int c = Next(b, r);
        return c < 0 ? End::Going : Avatar(b, r, c);
    }
    const DisplayCode* code = FindDisplayCode(ahead);
    if (!code) return End::Going;
    std::string bytes(1, char(byte));
    for (size_t i = 1; i < code->bytes.size(); ++i) bytes += char(Next(b, r));
    std::string arg;
    switch (code->args) {
    case CodeArgs::Byte: {
        const int c = Next(b, r);
        if (c >= 0) bytes += char(c);
        break;
    }
    case CodeArgs::TwoBytes: case CodeArgs::ThreeBytes:
        for (int i = code->args == CodeArgs::TwoBytes ? 2 : 3; i > 0; --i) bytes += char(std::max(0, Next(b, r)));
        break;
    case CodeArgs::Word: arg = ReadWord(b, r); break;
    case CodeArgs::Line: arg = ReadLine(b, r); break;
    case CodeArgs::TwoThenLine:
        Next(b, r), Next(b, r);
        arg = ReadLine(b, r);
        break;
    default: break;
    }
    if (b.stopped) return End::Stop;
    switch (byte) {
    case 0x06: return DataCode(b, st, r, bytes);
    case 0x0F: return FlowCode(b, st, r, code->name, arg, bytes.size() > 2 ? uint8_t(bytes[2]) : 0);
    case 0x10: {
        Privilege(b, *code, r, bytes.size() > code->bytes.size() ? uint8_t(bytes.back()) : 0, arg);
        return End::Going;
    }
    default: return BoardCode(b, st, r, *code, bytes, arg);
    }
}

End Byte(Board& b, DisplayState& st, FileRun& r, int byte) {
    switch (byte) {
    case 0x01: PressEnter(b, st, r); break;
    case 0x02: case 0x03: case 0x1A: case '\r': break;
    case 0x04: return More(b, st);
    case 0x05: st.moreOn = true; break;
    case 0x0B: st.moreOn = false; break;
    case 0x07: Send(b, '\a'); break;
    case 0x08: SendByte(b, '\b'); break;
    case '\t': SendTab(b); break;
    case '\n':
        if (r.skipNextLf) r.skipNextLf = false;
        else SendLineEnd(b);
        break;
    case 0x0C:
        r.skipNextLf = false;
        ClearScreen(b);
        break;
    case 0x06: case 0x0F: case 0x10: case 0x16: case 0x17: return Code(b, st, r, byte);
    case 0x19: {
        const int c = Next(b, r), n = Next(b, r);
        for (int i = 0; i < n && c >= 0 && !b.stopped; ++i) SendByte(b, uint8_t(c));
        break;
    }
    default:
        if (byte < 0x1B) SendGlyph(b, uint8_t(byte));  // 00, 0E, 11-15, 18: plain, one column
        else SendByte(b, uint8_t(byte));
        break;
    }
    return End::Going;
}

// One file to its end; r.next gets what [display] names.
End PlayFile(Board& b, DisplayState& st, FileRun& r) {
    for (int byte = Next(b, r); byte >= 0; byte = Next(b, r)) {
        End end = End::Going;
        if (r.file->raw) {
            if (byte == 0x16) end = Code(b, st, r, byte);
            else SendByte(b, uint8_t(byte));
        } else {
            const bool onExit = byte == 0x0F && Peek(r) == 'F';
            end = Byte(b, st, r, byte);
            st.handledSinceOnExit = !onExit;
        }
        if (end == End::Going && !b.stopped) end = MoreCheck(b, st);
        if (b.stopped) return End::Stop;
        if (end != End::Going) return end;
    }
    return b.stopped ? End::Stop : End::Done;
}

// A display: its first file and those it hands over to by [display] and
// on-exit. Returns Done, ExitAll or Stop.
End PlayDisplayOf(Board& b, DisplayState& st, const DisplayFile& first) {
    ++b.openDisplays;
    DisplayFile current = first;
    End end = End::Done;
    for (int handedOver = 0;; ++handedOver) {
        FileRun r{&current};
        end = PlayFile(b, st, r);
        std::string name;
        if (end == End::Display) {
            name = r.next;  // an on-exit file set before it, and kept, still follows
        } else if ((end == End::Done || end == End::Quit) && !st.onExit.empty()) {
            name = st.onExit;
            st.onExit.clear();
        } else {
            break;
        }
        st.handledSinceOnExit = false;
        if (handedOver + 1 > kHandOverLimit) {
            Note(b, "the display ends: a 17th file (" + name + ") would be handed over; on the board it would loop for ever");
            end = End::Done;
            break;
        }
        DisplayFile next;
        const Lookup found = FindDisplayFile(name, b.options.root, FolderOf(current.hostPath), next);
        if (found == Lookup::OutsideRoot) {
            Stop(b, "the display ends: " + name + " (named in " + current.name + ") leaves the board's folder");
            end = End::Stop;
            break;
        }
        if (found == Lookup::Missing) {
            Note(b, "the display ends: " + name + " (named in " + current.name + ") does not exist");
            end = End::Done;
            break;
        }
        current = std::move(next);
    }
    --b.openDisplays;
    return end == End::ExitAll || end == End::Stop ? end : End::Done;
}

}  // namespace

PlayResult PlayDisplay(Console& console, const DisplayFile& first, const BoardOptions& options) {
    Board b{BoardScreen{console}, options, options.caller};
    if (b.caller.now == 0) b.caller.now = time(nullptr);
    BoardReset(b.screen);
    DisplayState st;
    PlayDisplayOf(b, st, first);
    BoardSync(b.screen);
    return b.result;
}
