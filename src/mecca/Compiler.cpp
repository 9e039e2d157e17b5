#include "mecca/Compiler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <string_view>
#include <deque>
#include <unordered_map>

#include "base/Cp437.h"
#include "host/DosPath.h"  // the rule for rooted names
#include "mecca/Scanner.h"
#include "mecca/SourceWords.h"

namespace {

constexpr size_t kLabelNameLimit = 63;
constexpr size_t kIncludeDepthLimit = 64;          // [include]s within [include]s

struct ForwardReference {
    size_t at;     // where the placeholder is
    size_t order;  // where a message about it stands among the others
    uint32_t file;
    int line;
};

struct Label {
    bool defined = false;
    size_t offset = 0;
    std::vector<ForwardReference> forward;
};

struct FileId {
    uint64_t device = 0, inode = 0;
    bool operator==(const FileId&) const = default;
};

struct OrderedMessage {
    size_t order;
    MeccaMessage message;
};

// One compile of one source file, its [include]s within it.
struct Compile {
    Compile(MeccaRun& run, CompiledDisplay& display, SourceLoader load) : run(run), display(display), load(load) {}
    MeccaRun& run;
    CompiledDisplay& display;
    SourceLoader load;
    size_t pos = 0;  // where the next byte goes; [on] can move it back
    int colour = 7;
    bool afterGoto = false;
    std::unordered_map<std::string, Label> labels;
    std::vector<FileId> open;        // the files being compiled, outermost first
    std::vector<std::string> hosts;  // ... their host paths
    std::vector<OrderedMessage> messages;
    size_t order = 0;
    // The run of equal text bytes not written yet.
    int runByte = -1;
    size_t runLength = 0;
    // Where the scanner is.
    uint32_t file = 0;
    int line = 1;
    // The brackets being compiled, lower-cased: one for each [include] deep,
    // as a bracket's words go on after the file it includes.
    std::deque<std::string> lowered;
    size_t depth = 0;
    size_t textRead = 0, filesOpened = 0;  // against the compile's budget
    std::vector<std::vector<std::pair<std::string, int>>> chains{{}};  // each file's [include]s, by its index
    bool tooLarge = false;  // the output passed its limit: the compile stops
    bool cutShort = false;  // ... the run's own limit: stops without a message
};

// ---- messages

// A message about a line of one of the files compiled, at its place among the others.
void AddMessageIn(Compile& c, uint32_t file, int line, bool error, std::string text, size_t order) {
    c.messages.push_back({order, {c.display.files[file], line, error, std::move(text), c.chains[file], ""}});
}
void AddMessage(Compile& c, int line, bool error, std::string text, size_t order) {
    AddMessageIn(c, c.file, line, error, std::move(text), order);
}
void Warn(Compile& c, int line, std::string text) { AddMessage(c, line, false, std::move(text), c.order++); }
void Fail(Compile& c, int line, std::string text) { AddMessage(c, line, true, std::move(text), c.order++); }

std::string Quoted(std::string_view word) { return "`" + std::string(word) + "'"; }

// ---- output

void Mark(Compile& c) {
    std::vector<SourceMark>& marks = c.display.marks;
    if (!marks.empty() && marks.back().file == c.file && marks.back().line == uint32_t(c.line) &&
        marks.back().offset <= c.pos)
        return;
    while (!marks.empty() && marks.back().offset >= c.pos) marks.pop_back();
    marks.push_back({uint32_t(c.pos), c.file, uint32_t(c.line)});
}

void Write(Compile& c, uint8_t byte) {
    if (c.run.keepMarks) Mark(c);
    std::string& bytes = c.display.bytes;
    if (c.pos == bytes.size()) bytes.push_back(char(byte));
    else bytes[c.pos] = char(byte);
    ++c.pos;
}

void Write(Compile& c, std::string_view bytes) {
    if (c.pos != c.display.bytes.size()) {
        for (const char b : bytes) Write(c, uint8_t(b));
        return;
    }
    if (c.run.keepMarks && !bytes.empty()) Mark(c);
    c.display.bytes.append(bytes);
    c.pos += bytes.size();
}

// An operation of the board: its code, then the bytes of its arguments.
void Emit(Compile& c, Op op, std::string_view args = {}) {
    if (op != kNoCode) Write(c, DisplayCodeOf(op).bytes);
    Write(c, args);
}
void Emit(Compile& c, Op op, uint8_t arg) { Emit(c, op, std::string_view(reinterpret_cast<const char*>(&arg), 1)); }
// What a known word writes alone.
void Emit(Compile& c, const SourceWord& word) { Emit(c, word.op, word.args); }

// A colour state as the compiler writes it: the short form from A0 up.
void WriteColour(Compile& c, int v) {
    if (v >= 0xA0) {
        Emit(c, Op::Colour, uint8_t(v - 0x80));
    } else {
        const char escaped[] = {0x10, char(v | 0x80)};
        Emit(c, Op::Colour, std::string_view(escaped, 2));
    }
}

void FlushRun(Compile& c) {
    if (c.runLength == 0) return;
    if (c.runLength <= 3) {  // the common case, the last byte of a stretch: as it is
        for (size_t i = 0; i < c.runLength; ++i) Write(c, uint8_t(c.runByte));
    } else {
        Write(c, PackedRun(uint8_t(c.runByte), c.runLength));
    }
    c.runByte = -1;
    c.runLength = 0;
}

// ---- numbers

bool IsDigits(std::string_view word) {
    return std::all_of(word.begin(), word.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// An all-digit word's value, held at 2^63 - 1 as the compiler's reading holds it.
uint8_t DigitsValue(std::string_view word) {
    unsigned long long value = 0;
    for (const char ch : word) {
        const unsigned digit = unsigned(ch - '0');
        if (value > (ULLONG_MAX >> 1) / 10 || value * 10 + digit > (ULLONG_MAX >> 1)) return 0xFF;
        value = value * 10 + digit;
    }
    return uint8_t(value);
}

// A number read as C's atoi reads one: a sign, digits, anything after ignored.
long long LeadingNumber(std::string_view word, size_t* used = nullptr) {
    size_t i = 0;
    while (i < word.size() && word[i] >= 0x09 && word[i] <= 0x0D) ++i;  // as C skips white space (VT, FF stay in a word)
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    long long value = 0;
    const size_t start = i;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (word[i] - '0');
    if (used) *used = i == start ? 0 : i;
    return negative ? -value : value;
}

// ---- words

// One character and "below", "equal", "file", "line" or "xclude": a
// privilege test on that level; kNoCode for any other word.
Op TestForm(std::string_view word) {
    if (word.size() < 5) return kNoCode;
    for (const TestFormWord& t : TestFormWords())
        if (word.substr(1) == t.suffix) return t.op;
    return kNoCode;
}

uint8_t Upper(char ch) { return uint8_t(ch >= 'a' && ch <= 'z' ? ch - 32 : ch); }

// The colour number of the word after on, fg or bg.
int ArgumentColour(Compile& c, std::string_view word, int line) {
    if (const int n = ColourNumber(word); n >= 0) return n;
    if (FindSourceWord(word)) return -1;
    Fail(c, line, "Invalid colour: " + Quoted(word));
    return 7;
}

void DefineLabel(Compile& c, std::string_view name, int line) {
    const std::string key(name.substr(0, kLabelNameLimit));
    auto found = c.labels.find(key);
    if (found == c.labels.end()) {
        if (c.labels.size() >= kMeccaLabelLimit) {
            Fail(c, line, "Too many symbols defined!");
            return;
        }
        found = c.labels.emplace(key, Label{}).first;
    }
    found->second.defined = true;
    found->second.offset = c.pos;
}

// A label's offset as a jump's five digits; one past 99999 is an error at the jump.
std::string LabelDigits(Compile& c, size_t offset, uint32_t file, int line, size_t order) {
    if (offset > kMeccaLabelOffsetLimit)
        AddMessageIn(c, file, line, true, "label offset over 99999 (the file is too long for labels)", order);
    std::string digits = std::to_string(offset);
    return std::string(kMeccaLabelDigits - std::min(kMeccaLabelDigits, digits.size()), '0') + digits;
}

void ReferenceLabel(Compile& c, std::string_view name, int line) {
    if (!c.afterGoto) Warn(c, line, "Label reference " + Quoted(name) + " is not preceded by a `goto'.");
    auto found = c.labels.find(std::string(name));
    if (found == c.labels.end()) {
        if (c.labels.size() >= kMeccaLabelLimit) {
            Fail(c, line, "Too many symbols defined!");
            return;
        }
        found = c.labels.emplace(std::string(name), Label{}).first;
    }
    Label& label = found->second;
    if (label.defined) {
        Write(c, LabelDigits(c, label.offset, c.file, line, c.order++));
        return;
    }
    if (label.forward.size() >= kMeccaForwardLimit) {
        Fail(c, line, "Too many references, label " + Quoted(name));
        return;
    }
    label.forward.push_back({c.pos, c.order++, c.file, line});
    Write(c, "?????");
}

// Undefined labels are reported at their first reference; the others'
// placeholders get their offsets.
void ResolveLabels(Compile& c) {
    for (auto& [name, label] : c.labels) {
        if (label.forward.empty()) continue;
        if (!label.defined) {
            if (c.cutShort) continue;  // it may be defined in what was not compiled
            const ForwardReference& first = label.forward.front();
            AddMessageIn(c, first.file, first.line, true, "Undefined symbol: " + Quoted(name), first.order);
            continue;
        }
        for (const ForwardReference& ref : label.forward) {
            const std::string digits = LabelDigits(c, label.offset, ref.file, ref.line, ref.order);
            std::string& bytes = c.display.bytes;
            if (bytes.size() < ref.at + digits.size()) bytes.resize(ref.at + digits.size());
            bytes.replace(ref.at, digits.size(), digits);
        }
    }
}

void OnColour(Compile& c, BracketWords& words, int line) {
    if (c.pos == 0) return;  // nothing to colour: the next word stands on its own
    std::string_view word;
    int wordLine;
    if (!NextWord(words, word, wordLine)) {
        Fail(c, line, "`on' without a colour");
        return;
    }
    int y = ArgumentColour(c, word, wordLine);
    if (y >= 8) {
        Warn(c, wordLine, "Invalid background colour: " + std::string(word));
        y -= 8;
    }
    std::string& bytes = c.display.bytes;
    const uint8_t last = uint8_t(bytes[c.pos - 1]);
    const int t = (last == 0x0D ? -1 : last) + 16 * y;
    c.colour = t;
    if (t < 0xA0) {
        bytes[c.pos - 1] = char(t);
    } else if (c.pos == 1) {
        bytes[0] = char(t - 0x80);
    } else {
        bytes[c.pos - 2] = char(t - 0x80);
        --c.pos;
    }
}

void Compare(Compile& c, const SourceWord& op, BracketWords& words) {
    std::string_view level, actionWord;
    int line, actionLine;
    if (!NextWord(words, level, line)) return;
    int action = 0;
    if (NextWord(words, actionWord, actionLine)) {
        action = CompareAction(actionWord);
        if (action < 0) {
            Warn(c, actionLine, "Invalid action: " + Quoted(actionWord));
            action = 0;
        }
    }
    const CompareForm& form = CompareForms(CompareOp(op.number));
    const std::array<Op, 2>& tests = action == 0 ? form.show : action == 1 ? form.skip : form.quit;
    if (level[0] != '/')
        for (const Op test : tests)
            if (test != kNoCode) Emit(c, test, Upper(level[0]));
    std::string keys;
    if (const size_t slash = level.find('/'); slash != std::string_view::npos)
        for (const char key : level.substr(slash + 1))
            if ((key >= '1' && key <= '8') || (key >= 'a' && key <= 'z')) keys += char(Upper(key));
    if (!keys.empty()) {
        // Which keys test is written depends, for the show and quit actions,
        // on the word as spelt: "eq", "ge" and "gt" test the keys on, while
        // their twins "equal", "above" and the rest test them off. The
        // board's compiler keys on the spelling too (measured), so this does.
        const bool keysOn = action == 1 ? (op.number == kNe || op.number == kLt || op.number == kLe)
                                        : (op.name == "eq" || op.name == "ge" || op.name == "gt");
        Emit(c, keysOn ? Op::Ifkey : Op::Ifnotkey, keys + ' ');
    }
    if (action == 2 && form.quitCode) Emit(c, Op::Quit, DisplayCodeOf(Op::LineEnd).bytes);
}

void IfTime(Compile& c, const SourceWord& word, BracketWords& words, int line) {
    std::string_view op, time;
    int opLine, timeLine;
    const bool haveOp = NextWord(words, op, opLine);
    const bool haveTime = haveOp && NextWord(words, time, timeLine);
    const int number = haveOp ? TimeOperator(op) : 0;
    if (haveOp && number == 0) {
        Fail(c, opLine, "Invalid time token: " + Quoted(op) + "!");
        return;
    }
    if (!haveTime) {
        Fail(c, line, "`iftime' needs an operator and a time");
        return;
    }
    size_t used = 0, usedMinute = 0;
    const long long hour = LeadingNumber(time, &used);
    const long long minute = used && used < time.size() && time[used] == ':'
                                 ? LeadingNumber(time.substr(used + 1), &usedMinute) : 0;
    if (!used || !usedMinute) {
        Fail(c, timeLine, "Invalid time format: " + Quoted(time) + "!");
        return;
    }
    const char args[] = {char(number), char((unsigned long long)hour + 1),  // modulo 256, whatever the number
                         char((unsigned long long)minute + 1)};
    Emit(c, word.op, std::string_view(args, 3));
}

void MenuCommand(Compile& c, const SourceWord& word, std::string_view name, int line) {
    long long number = name[0] >= '0' && name[0] <= '9' ? LeadingNumber(name) : MenuCommandNumber(name);
    if (number < 0 && !(name[0] >= '0' && name[0] <= '9')) {
        Warn(c, line, "Invalid menu command: " + Quoted(name) + "!");
        number = LeadingNumber(name);
    }
    const unsigned value = unsigned(int(number)) & 0xFFFF;  // as a C int, then two bytes
    const char args[] = {char(value >> 8), char(value)};
    Emit(c, word.op, std::string_view(args, 2));
}

void CompileText(Compile& c, std::string_view text);

// The host file of an [include] or [copy] name, and the name it goes by in messages.
// The name as the real compiler joins it: the includer's folder part as
// given, "/", and the name with its backslashes as slashes.
std::string IncludeName(const std::string& includer, std::string_view name) {
    std::string joined(name);
    if (IsRootedName(name)) return joined;
    std::replace(joined.begin(), joined.end(), '\\', '/');
    const size_t slash = includer.find_last_of("/\\");
    if (slash == std::string::npos) return joined;
    return includer.substr(0, slash) + "/" + joined;
}

// A file of the compile read within its budget: false (with the error, and
// the compile stopped) past it.
bool Budgeted(Compile& c, const LoadedSource& file, int line) {
    if (++c.filesOpened > kMeccaFilesLimit) {
        Fail(c, line, "more than " + std::to_string(kMeccaFilesLimit) +
                          " files read in one compile ([include] and [copy] counted each time)");
        c.tooLarge = true;
        return false;
    }
    c.textRead += file.text.size();
    if (c.textRead > kMeccaSourceTextLimit) {
        Fail(c, line, "more than 64 MiB of source text read in one compile");
        c.tooLarge = true;
        return false;
    }
    return true;
}

// Where a file that could not be opened was looked for, and why it failed.
std::string Cause(const LoadedSource& file) {
    if (file.host.empty()) return "";
    const std::string& why = file.why;
    return "tried " + file.host + (why.empty() ? "" : ": " + why);
}

// What is left of the compile's budget of source text.
size_t TextLeft(const Compile& c) { return kMeccaSourceTextLimit - std::min(c.textRead, kMeccaSourceTextLimit); }

void Include(Compile& c, std::string_view word, int line) {
    if (c.tooLarge) return;
    const std::string name = IncludeName(c.display.files[c.file], word);
    const LoadedSource file = c.load(SourceRole::Include, c.hosts.back(), word, TextLeft(c));
    if (!file.host.empty()) c.display.read.push_back(file.host);
    if (file.found && !Budgeted(c, file, line)) return;
    if (!file.found) {
        Fail(c, line, "Error opening " + Quoted(name) + " for input!");
        c.messages.back().message.cause = Cause(file);
        return;
    }
    const FileId id{file.device, file.inode};
    if (id != FileId{} && std::find(c.open.begin(), c.open.end(), id) != c.open.end()) {
        Fail(c, line, Quoted(name) + " includes itself");
        return;
    }
    if (c.open.size() > kIncludeDepthLimit) {
        Fail(c, line, "[include] nested more than " + std::to_string(kIncludeDepthLimit) + " deep");
        return;
    }
    const uint32_t outerFile = c.file;
    const int outerLine = c.line;
    c.display.files.push_back(name);
    auto chain = c.chains[outerFile];
    chain.emplace_back(c.display.files[outerFile], line);
    c.chains.push_back(std::move(chain));
    c.file = uint32_t(c.display.files.size() - 1);
    c.open.push_back(id);
    c.hosts.push_back(file.host);
    c.pos = c.display.bytes.size();  // an include appends at the end of the output
    CompileText(c, file.text);
    c.pos = c.display.bytes.size();  // the includer goes on at the end, past a byte [on] left
    c.open.pop_back();
    c.hosts.pop_back();
    c.file = outerFile;
    c.line = outerLine;
}

void Copy(Compile& c, std::string_view name, int line) {
    if (c.tooLarge) return;
    const LoadedSource file = c.load(SourceRole::Copy, c.hosts.back(), name, TextLeft(c));
    if (!file.host.empty()) c.display.read.push_back(file.host);
    if (file.found && !Budgeted(c, file, line)) return;
    if (!file.found) {
        Fail(c, line, "Error opening " + Quoted(name) + "!");
        return;
    }
    for (const char b : file.text)
        if (b != '\r') Write(c, uint8_t(b));
}

// What a known word does; the words it takes come from the rest of its bracket.
// One case for each kind of word and no default, so that a new kind does not
// build without one: the length is the table's, each case a line or a few.
void CompileKnownWord(Compile& c, const SourceWord& word, BracketWords& words, int line) {
    c.afterGoto = word.kind == WordKind::Goto;
    std::string_view arg;
    int argLine;
    switch (word.kind) {
    case WordKind::Fixed:
    case WordKind::Goto: Emit(c, word); break;
    case WordKind::Colour:
        Emit(c, word);
        c.colour = word.number;
        break;
    case WordKind::Bright: WriteColour(c, c.colour |= 8); break;
    case WordKind::Dim: WriteColour(c, c.colour &= ~8); break;
    case WordKind::Steady: WriteColour(c, c.colour); break;
    case WordKind::Foreground:
        if (NextWord(words, arg, argLine))
            WriteColour(c, c.colour = (c.colour & 0xF0) + ArgumentColour(c, arg, argLine));
        break;
    case WordKind::Background:
        if (NextWord(words, arg, argLine))
            WriteColour(c, c.colour = (c.colour & 0x8F) + 16 * ArgumentColour(c, arg, argLine));
        break;
    case WordKind::On: OnColour(c, words, line); break;
    case WordKind::Save: c.run.savedColour = c.colour; break;
    case WordKind::Restore: c.colour = c.run.savedColour; break;
    case WordKind::Load:
        c.colour = c.run.savedColour;
        if (c.colour != -1) WriteColour(c, c.colour);
        break;
    case WordKind::Comment: words.at = words.text.size(); break;
    case WordKind::Label:
        if (!NextWord(words, arg, argLine)) break;
        if (FindSourceWord(arg)) Fail(c, argLine, "Reserved word used as a token: " + Quoted(arg) + "!");
        else DefineLabel(c, arg, argLine);
        break;
    case WordKind::Copy:
        if (NextWord(words, arg, argLine)) Copy(c, arg, argLine);
        else Fail(c, line, "Error opening `(null)'!");
        break;
    case WordKind::Include:
        if (NextWord(words, arg, argLine)) Include(c, arg, argLine);
        break;
    case WordKind::FirstLetter:
        if (!NextWord(words, arg, argLine)) break;
        Emit(c, word.op, Upper(arg[0]));
        break;
    case WordKind::Acs:
        // The one separator after the word itself is read as any other,
        // a comma too; from there a comma stays in the argument.
        if (words.at < words.text.size() && IsSeparator(words.text[words.at])) {
            if (words.text[words.at] == '\n') ++words.line;
            ++words.at;
        }
        if (!NextWord(words, arg, argLine, false)) break;
        Emit(c, word.op, std::string(arg) + ' ');
        break;
    case WordKind::MenuCommand:
        if (NextWord(words, arg, argLine)) MenuCommand(c, word, arg, argLine);
        break;
    case WordKind::IfTime: IfTime(c, word, words, line); break;
    case WordKind::TextSize: {
        char size[2];
        for (char& n : size) n = char(NextWord(words, arg, argLine) ? uint8_t(LeadingNumber(arg)) : 0xFF);
        Emit(c, word.op, std::string_view(size, 2));
        break;
    }
    case WordKind::Compare: Compare(c, word, words); break;
    }
}

void CompileWord(Compile& c, std::string_view word, BracketWords& words, int line) {
    const bool definition = word[0] == '/';
    const std::string_view name = definition ? word.substr(1) : word;
    if (IsDigits(name)) {
        Write(c, DigitsValue(name));
        return;
    }
    const SourceWord* known = FindSourceWord(name);
    const Op test = known ? kNoCode : TestForm(name);
    if (definition && (known || test != kNoCode)) Warn(c, line, "Reserved word used as a token: " + Quoted(name) + "!");
    if (known) CompileKnownWord(c, *known, words, line);
    else if (test != kNoCode) Emit(c, test, Upper(name[0]));
    else if (definition) DefineLabel(c, name, line);
    else ReferenceLabel(c, name, line);
}

// A bracket: reported when too long (and still used), its words compiled.
void CompileBracket(Compile& c, const Piece& bracket) {
    if (bracket.tooLong) {
        std::string shown(bracket.text.substr(0, 60));
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        Fail(c, bracket.line, "Token too long: `" + shown + "...'");
    }
    if (c.lowered.size() <= c.depth) c.lowered.emplace_back();
    std::string& lower = c.lowered[c.depth];
    lower.assign(bracket.text.substr(0, bracket.text.find('\0')));  // a NUL ends the bracket's text
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
    BracketWords words{lower, 0, bracket.line};
    std::string_view word;
    int line;
    ++c.depth;
    while (NextWord(words, word, line)) CompileWord(c, word, words, line);
    --c.depth;
}

// The first place from i where a byte equals the next one (a run may start
// there), eight bytes at a time; the end where there is none.
size_t NextPair(std::string_view text, size_t i) {
    const char* p = text.data();
    for (; i + 9 <= text.size(); i += 8) {
        uint64_t w, next;
        std::memcpy(&w, p + i, 8);
        std::memcpy(&next, p + i + 1, 8);
        if (const uint64_t pairs = ZeroBytes(w ^ next)) return i + size_t(__builtin_ctzll(pairs)) / 8;
    }
    for (; i + 1 < text.size(); ++i)
        if (p[i] == p[i + 1]) return i;
    return text.size();
}

// Text: runs of four or more equal bytes are packed, the rest is written as
// it is. The equal bytes at its end wait as a run, as a CR (dropped) may
// come before more of them.
void CompileStretch(Compile& c, std::string_view text) {
    size_t k = 0;
    if (c.runLength) {
        while (k < text.size() && uint8_t(text[k]) == c.runByte) ++k, ++c.runLength;
        if (k == text.size()) return;
        FlushRun(c);
    }
    size_t plain = k;
    for (;;) {
        const size_t j = NextPair(text, k);
        if (j == text.size()) {  // the last byte waits, as a run of one
            Write(c, text.substr(plain, text.size() - 1 - plain));
            c.runByte = uint8_t(text.back());
            c.runLength = 1;
            return;
        }
        size_t r = 2;
        while (j + r < text.size() && text[j + r] == text[j]) ++r;
        if (j + r == text.size() || r >= 4) {
            Write(c, text.substr(plain, j - plain));
            c.runByte = uint8_t(text[j]);
            c.runLength = r;
            if (j + r == text.size()) return;
            FlushRun(c);
            plain = j + r;
        }
        k = j + r;
    }
}

void CompileText(Compile& c, std::string_view text) {
    MeccaScanner scanner;
    scanner.source = text;
    for (Piece piece = NextPiece(scanner); piece.kind != PieceKind::End && !c.tooLarge; piece = NextPiece(scanner)) {
        if (c.display.bytes.size() > c.run.outputLimit) {
            c.tooLarge = c.cutShort = true;
            break;
        }
        if (c.display.bytes.size() > kMeccaCompiledLimit) {
            Fail(c, piece.line, "the compiled file would be larger than 16 MiB");
            c.tooLarge = true;
            break;
        }
        c.line = piece.line;
        switch (piece.kind) {
        case PieceKind::Text: CompileStretch(c, piece.text); break;
        case PieceKind::LineEnd:
            FlushRun(c);
            Emit(c, Op::LineEnd);
            break;
        case PieceKind::OpenBracket:
            FlushRun(c);
            Write(c, '[');
            break;
        case PieceKind::Bracket:
            FlushRun(c);
            CompileBracket(c, piece);
            break;
        case PieceKind::Unclosed:
            FlushRun(c);
            Fail(c, piece.line, "`[' without a closing `]'");
            break;
        case PieceKind::End: break;
        }
    }
    FlushRun(c);
}

CompiledDisplay Finish(Compile& c) {
    ResolveLabels(c);
    std::stable_sort(c.messages.begin(), c.messages.end(),
                     [](const OrderedMessage& a, const OrderedMessage& b) { return a.order < b.order; });
    for (OrderedMessage& m : c.messages) c.display.messages.push_back(std::move(m.message));
    return std::move(c.display);
}

CompiledDisplay CompileSource(MeccaRun& run, const MeccaSource& source, SourceLoader load) {
    CompiledDisplay display;
    display.files.push_back(source.name);
    Compile c{run, display, load};
    c.hosts.push_back(source.file.host);
    const FileId id{source.file.device, source.file.inode};
    if (id != FileId{}) c.open.push_back(id);
    c.filesOpened = 1;
    c.textRead = source.file.text.size();
    if (c.textRead > kMeccaSourceTextLimit) {
        Fail(c, 0, "more than 64 MiB of source text: not compiled");
        return Finish(c);
    }
    display.bytes.reserve(source.file.text.size() + 64);  // brackets write fewer bytes than they take
    CompileText(c, source.file.text);
    return Finish(c);
}

}  // namespace

bool HasErrors(const std::vector<MeccaMessage>& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const MeccaMessage& m) { return m.error; });
}

bool HasErrors(const CompiledDisplay& display) { return HasErrors(display.messages); }

std::string PackedRun(uint8_t byte, size_t n) {
    std::string bytes;
    const auto piece = [&](size_t k) {
        if (k <= 3) return bytes.append(k, char(byte)), void();
        if (k == 10 || k == 13 || k == 26) bytes += char(byte), --k;
        bytes += DisplayCodeOf(Op::Run).bytes;
        bytes += char(byte);
        bytes += char(k);
    };
    for (; n > 255; n -= 255) piece(255);
    piece(n);
    return bytes;
}

LoadedSource InMemory(std::string text) {
    LoadedSource source;
    source.found = true;
    source.text = std::move(text);
    return source;
}

LoadedSource NoFiles(SourceRole, const std::string&, std::string_view, size_t) { return {}; }

CompiledDisplay CompileMecca(MeccaRun& run, const MeccaSource& source, SourceLoader load) {
    return CompileSource(run, source, load);
}

std::string FormatMessageLines(const MeccaMessage& m) {
    std::string lines;
    for (const auto& [file, line] : m.includedFrom)
        lines += "In file included from " + PrintableText(file) + ":" + std::to_string(line) + ":\n";
    lines += FormatMessage(m) + "\n";
    if (!m.cause.empty()) {
        std::string where = PrintableText(m.file);
        if (m.line > 0) where += ":" + std::to_string(m.line);
        lines += where + ": note: " + HostText(m.cause) + "\n";
    }
    return lines;
}

std::string FormatMessage(const MeccaMessage& m) {
    std::string line = PrintableText(m.file);
    if (m.line > 0) line += ":" + std::to_string(m.line);
    return line + (m.error ? ": error: " : ": warning: ") + PrintableText(m.text);
}
