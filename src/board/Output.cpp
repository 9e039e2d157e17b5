#include "board/Board.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/Cp437.h"
#include "base/Text.h"
#include "mecca/Listing.h"

namespace board {

namespace {

void NextRow(Board& b) {
    b.out.rowCounter = std::min(b.length, b.out.rowCounter + 1);
    ++b.out.displayLine;
}

// What the board makes of a cursor sequence it passes on (the first 23
// bytes of its parameters), kept within the screen.
void TrackSequence(Board& b, char final) {
    int numbers[2] = {0, 0}, count = 0;
    for (const char ch : b.out.sequence) {
        if (ch == ';' && count < 1) ++count;
        else if (ch >= '0' && ch <= '9') numbers[count] = std::min(999, numbers[count] * 10 + (ch - '0'));
    }
    const int first = std::max(1, numbers[0]), second = std::max(1, numbers[1]);
    int row = b.out.rowCounter, column = b.out.columnCounter;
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
    b.out.rowCounter = b.out.displayLine = std::clamp(row, 1, b.length);
    b.out.columnCounter = b.out.displayColumn = std::clamp(column, 1, b.width);
}

}  // namespace

void Note(Board& b, const std::string& note) {
    std::string line = note;
    if (b.playing && !b.playing->compiled.marks.empty())
        if (const std::string source = SourceLineOf(b.playing->compiled.marks, b.playing->compiled.files, b.codeAt); !source.empty())
            line = source + ": " + note;
    if (b.noted.insert(line).second) b.result.notes.push_back(line);
}

void Stop(Board& b, const std::string& note) {
    if (!b.stopped) Note(b, note);
    b.stopped = true;
}

void Send(Board& b, const std::string& bytes) {
    if (b.result.left) return;  // the screen stays as the sysop left it
    b.out.sent += bytes.size();
    if (b.out.sent > b.options.sendLimit)
        return Stop(b, "the display ends after " + std::to_string(b.options.sendLimit) + " bytes sent");
    if (b.out.silenced) return;
    if (b.options.keepSent) b.result.sent += bytes;
    BoardReceive(b.screen, bytes);
}

void Send(Board& b, char byte) { Send(b, std::string(1, byte)); }

// Bytes the output stage still needs for a code it found in what it was
// sent (a run's copies): 0 while that is not known yet. The layouts are the
// code table's; a code that reads the next byte as another code's (16 09)
// takes its layout from that code.
size_t PendingLength(const std::string& p) {
    const DisplayCode* code = FindDisplayCode(p);
    size_t end = code->bytes.size();  // where its arguments start
    while (code->args == CodeArgs::NextCode) {
        if (end >= p.size()) return 0;
        const char pair[2] = {p[0], p[end]};
        code = FindDisplayCode(std::string_view(pair, 2));
        end += code->bytes.size() - 1;
    }
    const size_t args = FixedArgumentLength(*code, std::string_view(p).substr(std::min(end, p.size())));
    return args == kLengthNotYetKnown ? 0 : end + args;
}

void AddToPending(std::string& code, uint8_t byte) {
    code += char(byte);
    if (code.size() == 2 && FindDisplayCode(code)->args == CodeArgs::NextCode) code.resize(1);
}

// True when the byte went to a code the output stage is reading: an AVATAR
// code or a run that the copies of a run left unfinished take their bytes
// from whatever comes next.
bool Pending(Board& b, uint8_t byte) {
    if (b.out.pendingCode.empty()) return false;
    AddToPending(b.out.pendingCode, byte);
    if (const size_t need = PendingLength(b.out.pendingCode); need == 0 || b.out.pendingCode.size() < need) return true;
    std::string code;
    code.swap(b.out.pendingCode);
    if (uint8_t(code[0]) == RunByte()) {
        // The output stage's own run: its copies go out as plain bytes.
        for (int i = 0; i < uint8_t(code[2]) && !b.stopped; ++i) SendPlain(b, uint8_t(code[1]));
    } else {
        PlayAvatarBytes(b, code);
    }
    return true;
}

// The AVATAR colour code (16 01) through the output stage, as the board
// sends it before an attribute of its own.
void SendColourCode(Board& b) {
    for (const char ch : DisplayCodeOf(Op::Colour).bytes) SendByte(b, uint8_t(ch));
}

// The theme slots as the board ships them, and the pipe codes each stands for.
struct ThemeSlot {
    std::string_view name;
    int codes[2];  // -1: none
};
constexpr ThemeSlot kThemeSlots[] = {
    {"tx", {7, -1}},  {"hi", {15, -1}}, {"pr", {14, -1}}, {"in", {15, -1}}, {"tf", {15, -1}}, {"tb", {17, -1}},
    {"hd", {12, -1}}, {"lf", {15, -1}}, {"lb", {17, -1}}, {"er", {12, -1}}, {"wn", {6, -1}},  {"ok", {10, -1}},
    {"dm", {8, -1}},  {"fi", {3, -1}},  {"sy", {13, -1}}, {"qt", {9, -1}},  {"br", {3, -1}},  {"hk", {14, -1}},
    {"ac", {11, -1}}, {"ds", {8, -1}},  {"nf", {10, -1}}, {"nt", {13, -1}}, {"dv", {5, -1}},  {"la", {3, -1}},
    {"cd", {16, 7}},
};

const ThemeSlot* FindThemeSlot(std::string_view name) {
    for (const ThemeSlot& slot : kThemeSlots)
        if (slot.name == name) return &slot;
    return nullptr;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLowerLetter(uint8_t c) { return c >= 'a' && c <= 'z'; }

// A colour code 00-31 as the board applies it: a new attribute from the
// remembered one (cyan on black when that is unknown), sent as 16 01 attr
// through the output stage, where an attribute of 10 takes the next byte.
void ApplyPipeColour(Board& b, int value) {
    int attribute = b.out.rememberedUnknown ? kAttributeAfterClear : b.out.remembered;
    if (value < 16) attribute = (attribute & 0xF0) | value;
    else if (value < 24) attribute = (attribute & 0x8F) | ((value - 16) << 4);
    else attribute = (attribute & 0x0F) | ((value - 24) << 4) | 0x80;
    SendColourCode(b);
    SendByte(b, uint8_t(attribute));
}

// Shows what a begun code held as text, and clears it.
void ShowPipeText(Board& b);

// True when the byte went to a pipe code (begun, ended or shown as text).
bool PipeCode(Board& b, uint8_t byte) {
    std::string& code = b.out.pipe;
    if (code.empty()) {
        if (byte != '|') return false;
        code = "|";
        return true;
    }
    if (code.size() == 1) {
        if (byte == '|') {  // "||" shows one "|"
            code.clear();
            SendGlyph(b, '|', false);
        } else if (IsDigit(byte) || IsLowerLetter(byte)) {
            code += char(byte);
        } else {
            ShowPipeText(b);
            return PipeCode(b, byte);  // read afresh: a "|" starts a new code
        }
        return true;
    }
    const uint8_t first = uint8_t(code[1]);
    if (IsDigit(first) && IsDigit(byte)) {
        const int value = (first - '0') * 10 + (byte - '0');
        if (value > 31) {
            ShowPipeText(b);
            return PipeCode(b, byte);  // the second digit read afresh: plain
        }
        code.clear();
        ApplyPipeColour(b, value);
        return true;
    }
    if (IsLowerLetter(first) && IsLowerLetter(byte)) {
        const std::string name = code.substr(1) + char(byte);
        code.clear();
        if (const ThemeSlot* slot = FindThemeSlot(name))
            for (const int value : slot->codes)
                if (value >= 0) ApplyPipeColour(b, value);
        return true;
    }
    ShowPipeText(b);
    return PipeCode(b, byte);  // read afresh
}

void ShowPipeText(Board& b) {
    const std::string text = b.out.pipe;
    b.out.pipe.clear();
    for (const char ch : text) SendGlyph(b, uint8_t(ch), false);
}

// Played without pipe codes, a file that holds them gets one note.
void NotePipeCodes(Board& b, uint8_t byte) {
    b.out.recent += char(byte);
    if (b.out.recent.size() > 3) b.out.recent.erase(0, b.out.recent.size() - 3);
    const std::string& r = b.out.recent;
    if (r.size() < 3 || r[0] != '|') return;
    const bool colour = IsDigit(uint8_t(r[1])) && IsDigit(uint8_t(r[2])) && (r[1] - '0') * 10 + (r[2] - '0') <= 31;
    if (colour || FindThemeSlot(r.substr(1)))
        Note(b, (b.playing && !b.playing->compiled.marks.empty() ? std::string("pipe colour codes")  // the source line names the file
                                                         : b.fileName + " has pipe colour codes") +
                    "; --pipes shows them as the current board does");
}

// A byte the board sends as a character, as the caller's characters show it.
char AsSent(const Board& b, uint8_t byte) { return b.options.ibmCharacters ? char(byte) : WithoutIbmCharacters(byte); }

void SendGlyph(Board& b, uint8_t byte, bool codes) {
    if (Pending(b, byte)) return;
    if (codes && b.options.pipes && PipeCode(b, byte)) return;
    if (!b.options.pipes) NotePipeCodes(b, byte);
    Send(b, AsSent(b, byte));
    ++b.out.displayColumn;
    if (++b.out.columnCounter > b.width) {
        b.out.columnCounter = b.out.displayColumn = 1;
        NextRow(b);
    }
}

void SendText(Board& b, const std::string& text) {
    for (const char ch : text) {
        if (ch == '\n') SendLineEnd(b);
        else SendGlyph(b, uint8_t(ch));
    }
    if (!b.out.pipe.empty()) ShowPipeText(b);  // a code the text leaves unfinished is text
}

void FlushPipeCode(Board& b) {
    if (!b.out.pipe.empty()) ShowPipeText(b);
}

void SendLineEnd(Board& b) {
    if (Pending(b, '\n')) return;
    Send(b, "\r\n");
    b.out.columnCounter = b.out.displayColumn = 1;
    NextRow(b);
}

void SendCarriageReturn(Board& b) {
    Send(b, '\r');
    b.out.columnCounter = b.out.displayColumn = 1;
}

// A logged-on caller gets blanks to the next tab stop, 9 - (column mod 8) of them.
void SendTab(Board& b) {
    if (Pending(b, '\t')) return;
    const int blanks = 9 - b.out.columnCounter % 8;
    Send(b, std::string(size_t(blanks), ' '));
    b.out.columnCounter += blanks;
    if (b.out.columnCounter > b.width) {
        b.out.columnCounter = b.out.displayColumn = 1;
        NextRow(b);
    }
}

void ClearScreen(Board& b) {
    if (b.options.tty) {  // the byte itself; no count starts again
        Send(b, '\x0c');
        b.out.remembered = kAttributeAfterClear;
        return;
    }
    Send(b, "\x1b[H\x1b[0;30;36m\x1b[2J\x1b[J");
    b.out.rowCounter = b.out.columnCounter = b.out.displayLine = b.out.displayColumn = 1;
    b.out.remembered = kAttributeAfterClear;
    b.out.rememberedUnknown = false;
}

// A byte sent as the board sends any byte: escape sequences pass raw and
// uncounted, line ends, CRs, tabs, clear screen, BS and BEL act, anything
// else takes a column.
void SendByte(Board& b, uint8_t byte) {
    if (b.out.escape == OutputStage::Escape::None) {
        if (Pending(b, byte)) return;  // the byte belonged to a code begun before it
        if (byte == AvatarByte() || byte == RunByte()) {
            b.out.pendingCode = char(byte);
            return;
        }
    }
    SendPlain(b, byte);
}

void SendPlain(Board& b, uint8_t byte) {
    if (b.options.tty && byte == 0x1B) return SendGlyph(b, byte);  // no sequence to a TTY caller: a column
    if (b.out.escape == OutputStage::Escape::Started) {
        Send(b, AsSent(b, byte));
        b.out.escape = byte == '[' ? OutputStage::Escape::Sequence : OutputStage::Escape::None;
        b.out.sequence.clear();
        return;
    }
    if (b.out.escape == OutputStage::Escape::Sequence) {
        if (byte == '\r' || byte == '\n' || byte == 0x0C) {
            b.out.escape = OutputStage::Escape::None;  // ends it early, for the board
        } else {
            Send(b, AsSent(b, byte));
            if (byte >= 0x40 && byte <= 0x7E) {
                b.out.escape = OutputStage::Escape::None;
                TrackSequence(b, char(byte));
            } else if (b.out.sequence.size() < 23) {
                b.out.sequence += char(byte);
            }
            return;
        }
    }
    switch (byte) {
    case 0x1B:
        Send(b, char(byte));
        b.out.escape = OutputStage::Escape::Started;
        break;
    case '\n': SendLineEnd(b); break;
    case '\r': SendCarriageReturn(b); break;
    case '\t': SendTab(b); break;
    case 0x0C: ClearScreen(b); break;
    case '\b':
        Send(b, '\b');
        --b.out.columnCounter;
        --b.out.displayColumn;
        break;
    case 0x07: Send(b, '\a'); break;
    default: SendGlyph(b, byte); break;
    }
}

// With hot keys the board sends the remembered attribute again before it
// echoes a key: through the output stage, so an attribute of 00 (cut short)
// or 10 (a DLE) takes the echoed key as the attribute.
void ResendAttribute(Board& b) {
    if (b.out.rememberedUnknown) return;
    const int attribute = b.out.remembered;
    b.out.rememberedUnknown = true;  // ESC[0m first, then the whole attribute
    SendColourCode(b);
    if (attribute != 0) SendByte(b, uint8_t(attribute));
}

void SendRubout(Board& b) {
    Send(b, "\b \b");
    --b.out.columnCounter;
    --b.out.displayColumn;
}

void RestartMoreCount(Board& b) { b.out.displayLine = 1; }

// A new attribute as SGR from the one the board remembers (bit 7: blink).
void SetAttribute(Board& b, int n) {
    if (b.options.tty) {  // nothing sent; only remembered
        b.out.remembered = n;
        b.out.rememberedUnknown = n == 0xFF;
        return;
    }
    const int fg = n & 0x0F, bg = (n >> 4) & 7;
    const bool blinks = n & 0x80;
    std::vector<std::string> parts;
    const auto colour = [](char kind, int dos) { return std::string(1, kind) + char('0' + AnsiColour(dos)); };
    if (!b.out.rememberedUnknown && n == b.out.remembered) {
        if (blinks) Send(b, "\x1b[5m");
        return;
    }
    if (b.out.rememberedUnknown) {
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
        int oldFg = b.out.remembered & 0x0F, oldBg = (b.out.remembered >> 4) & 7;
        if ((b.out.remembered & 0x80) && !blinks) {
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
    b.out.remembered = n;
    b.out.rememberedUnknown = n == 0xFF;  // the board's signed byte reads -1
}

// The AVATAR codes, their arguments read already. A TTY caller gets no
// sequence: only the board's counters move.
void AvatarBlink(Board& b) {
    if (!b.options.tty) Send(b, "\x1b[5m");
    b.out.remembered |= 0x80;
}

void AvatarMove(Board& b, int rows, int columns) {
    const bool tty = b.options.tty;
    if (rows) Send(b, tty ? "" : rows < 0 ? "\x1b[A" : "\x1b[B");
    if (columns) Send(b, tty ? (columns > 0 ? " " : "") : columns < 0 ? "\x1b[D" : "\x1b[C");
    b.out.rowCounter += rows, b.out.displayLine += rows;
    b.out.columnCounter += columns, b.out.displayColumn += columns;
}

void AvatarEraseLine(Board& b) {
    if (!b.options.tty) Send(b, "\x1b[K");
}

void AvatarLocate(Board& b, int row, int column) {
    if (b.options.tty) Send(b, column == 1 ? "\r\n" : "");  // a TTY caller gets a line end for column 1, uncounted
    else Send(b, "\x1b[" + std::to_string(row) + (column == 1 ? "" : ";" + std::to_string(column)) + "H");
    b.out.rowCounter = b.out.displayLine = row;
    b.out.columnCounter = b.out.displayColumn = column;
}

void AvatarEraseScreen(Board& b) {
    if (b.options.tty) return;
    std::string erase = "\x1b[K";
    for (int row = b.out.rowCounter; row < b.length; ++row) erase += "\r\n\x1b[K";
    Send(b, erase + "\x1b[" + std::to_string(b.out.rowCounter) + ";" + std::to_string(b.out.columnCounter) + "H");
}

// args: len, the pattern (at most 24 of the len bytes), the count, then
// the rest of the len bytes, which the board sends raw.
void AvatarRepeat(Board& b, std::string_view args) {
    const size_t length = uint8_t(args[0]), kept = std::min(length, kRepeatPatternLimit);
    std::string_view pattern = args.substr(1, kept);
    pattern = pattern.substr(0, pattern.find('\0'));
    const int count = uint8_t(args[1 + kept]);
    const std::string_view raw = args.substr(2 + kept);
    for (int i = 0; i < count && !b.stopped; ++i)
        for (const char ch : pattern) SendByte(b, uint8_t(ch));
    if (!raw.empty())
        Note(b, "a [repeatseq] of " + std::to_string(length) + " bytes: the board repeats the first 24 and sends the " +
                    std::to_string(raw.size()) + " after the count as they are, no display codes read");
    for (const char ch : raw) SendByte(b, uint8_t(ch));
}

// args: the attribute, (for a fill) the character, rows and columns.
void AvatarArea(Board& b, Op op, std::string_view args) {
    const bool fill = op == Op::FillArea;
    if (b.options.tty) {  // the board's output stage never leaves this code for a TTY caller
        Note(b, "a TTY caller is sent nothing more after the area code " + UpperCase(HexBytes(DisplayCodeOf(op).bytes)));
        b.out.silenced = true;
        return;
    }
    const int attribute = uint8_t(args[0]), fillWith = fill ? uint8_t(args[1]) : ' ';
    const int rows = uint8_t(args[fill ? 2 : 1]), columns = uint8_t(args[fill ? 3 : 2]);
    SetAttribute(b, attribute);
    for (int row = 0; row <= rows; ++row)
        Send(b, "\x1b[" + std::to_string(b.out.rowCounter + row) + ";" + std::to_string(b.out.columnCounter) + "H" +
                    std::string(size_t(columns + 1), char(fillWith)));
    Send(b, "\x1b[" + std::to_string(b.out.rowCounter) + ";" + std::to_string(b.out.columnCounter) + "H");
}

// A pattern that repeats an AVATAR code repeating itself nests without end
// but for the read limit; the preview stops long before its stack would.
constexpr int kOutputNesting = 1000;

void PlayAvatarBytes(Board& b, const std::string& code) {
    if (b.out.nesting >= kOutputNesting)
        return Stop(b, "the display ends: [repeatseq] patterns repeat AVATAR codes " + std::to_string(kOutputNesting) +
                           " deep");
    const DisplayFile bytes = DisplayBytes("", code.substr(2));
    FileRun r(&bytes);
    DisplayState st;  // AVATAR codes change nothing of the display's state
    ++b.out.nesting;
    PlayAvatarByte(b, st, r, uint8_t(code[1]));
    --b.out.nesting;
}

}  // namespace board
