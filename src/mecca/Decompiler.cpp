#include "mecca/Decompiler.h"

#include "mecca/SourceLines.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mecca/Compiler.h"
#include "mecca/DisplayCodes.h"
#include "mecca/Scanner.h"
#include "mecca/SourceWords.h"

namespace {

constexpr int kMaxMends = 200;           // units turned into numeric tokens before giving up on words


// One piece of the display file: a code with its arguments, a line end, or
// one byte of text. A literal unit is written as numeric tokens.
struct Unit {
    size_t at = 0, length = 1;
    const DisplayCode* code = nullptr;  // nullptr: a text byte (or a literal byte)
    bool lineEnd = false;
    bool literal = false;
    int target = -1;  // a jump: the offset its digits name
};

struct Decompile {
    std::string_view bytes;
    std::vector<Unit> units;
    std::map<size_t, int> labels;  // offset -> label number
};

bool IsTextByte(uint8_t b) { return (b >= 0x20 && b < 0x7F && b != '[') || b >= 0x80; }
bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

bool IsLowerWordByte(uint8_t b) {
    return b > 0x20 && b < 0x7F && !(b >= 'A' && b <= 'Z') && b != ',' && b != ';' && b != '[' && b != ']';
}

// The length of an access test the words "[acs word]" write (10 61, the
// word, a blank), or 0 where the bytes after 10 61 are no such word.
size_t AccessLength(std::string_view rest) {
    size_t n = 2;
    while (n < rest.size() && IsLowerWordByte(uint8_t(rest[n]))) ++n;
    if (n == 2 || n >= rest.size() || rest[n] != ' ' || n - 2 >= kBracketLimit - 16) return 0;
    return n + 1;
}

// ---- cutting the file into units

void Segment(Decompile& d, const std::set<size_t>& splits) {
    d.units.clear();
    const std::string_view bytes = d.bytes;
    for (size_t i = 0; i < bytes.size();) {
        Unit unit;
        unit.at = i;
        const std::string_view rest = bytes.substr(i);
        const DisplayCode* code = FindDisplayCode(rest);
        if (code && code->op == Op::LineEnd) {
            unit.lineEnd = true;
            unit.length = 2;
        } else if (code) {
            unit.code = code;
            switch (code->args) {
            case CodeArgs::Word:
            case CodeArgs::WordInLine:
            case CodeArgs::Line: unit.length = code->bytes.size(); break;  // the text after is text
            case CodeArgs::TwoThenLine: unit.length = std::min(rest.size(), code->bytes.size() + 2); break;
            default: unit.length = std::max<size_t>(1, DisplayCodeLength(*code, rest)); break;
            }
            if (code->op == Op::Acs || code->op == Op::Acsfile)
                if (const size_t n = AccessLength(rest)) unit.length = n;
            if (code->op == Op::Goto && rest.size() >= 2 + kMeccaLabelDigits &&
                std::all_of(rest.begin() + 2, rest.begin() + 2 + kMeccaLabelDigits, [](char b) { return IsDigit(b); })) {
                unit.length = 2 + kMeccaLabelDigits;
                unit.target = std::stoi(std::string(rest.substr(2, kMeccaLabelDigits)));
                if (size_t(unit.target) > bytes.size()) unit.target = -1;
            }
        }
        // A label inside the unit: its bytes become one-byte units.
        const auto inside = splits.upper_bound(i);
        if (unit.length > 1 && inside != splits.end() && *inside < i + unit.length) {
            for (size_t k = 0; k < unit.length; ++k) d.units.push_back({i + k, 1, nullptr, false, true, -1});
            i += unit.length;
            continue;
        }
        d.units.push_back(unit);
        i += unit.length;
    }
}

size_t UnitAt(const Decompile& d, size_t offset) {
    const auto after = std::upper_bound(d.units.begin(), d.units.end(), offset,
                                        [](size_t o, const Unit& u) { return o < u.at; });
    return size_t(after - d.units.begin()) - 1;
}

// Cuts the file so that every jump's target starts a unit, then numbers the
// labels in the order of their offsets. Jumps past the compiler's limits keep
// their digits as text.
void PlaceLabels(Decompile& d) {
    std::set<size_t> splits;
    for (;;) {
        Segment(d, splits);
        bool changed = false;
        for (const Unit& unit : d.units) {
            if (unit.target < 0 || unit.literal || size_t(unit.target) == d.bytes.size()) continue;
            const Unit& there = d.units[UnitAt(d, size_t(unit.target))];
            if (there.at != size_t(unit.target) && splits.insert(size_t(unit.target)).second) changed = true;
        }
        if (!changed) break;
    }
    std::map<size_t, size_t> forward;
    std::set<size_t> targets;
    for (Unit& unit : d.units) {
        if (unit.target < 0 || unit.literal) continue;
        const size_t target = size_t(unit.target);
        const bool known = targets.count(target) > 0;
        const bool isForward = unit.at < target;
        if ((!known && targets.size() >= kMeccaLabelLimit) || (isForward && forward[target] >= kMeccaForwardLimit)) {
            unit.target = -1;
            continue;
        }
        targets.insert(target);
        if (isForward) ++forward[target];
    }
    int number = 0;
    for (const size_t target : targets) d.labels[target] = ++number;
}

// ---- writing the source

struct SourceText {
    std::string out;
    // The equal text bytes written last with no bracket between them, which
    // the compiler packs as one: the byte (-1 for none), how many, and the
    // bytes of the file they stand for.
    int runByte = -1;
    size_t runLength = 0;
    std::string runBytes;
};

void EndRun(SourceText& s) {
    s.runByte = -1;
    s.runLength = 0;
    s.runBytes.clear();
}

void PutBracket(SourceText& s, std::string_view inner) {
    s.out += '[';
    s.out += inner;
    s.out += ']';
    EndRun(s);
}

std::string Number(uint8_t b) { return std::to_string(unsigned(b)); }

// count copies of a text byte that stand for fileBytes: joined to the equal
// bytes before them where the compiler packs the whole as the file has it,
// else kept apart by an empty bracket.
// (The board's own compiler writes the count of a longer run modulo 256, so
// no run in the source reaches 256.)
void PutEqualBytes(SourceText& s, uint8_t byte, size_t count, std::string_view fileBytes) {
    if (int(byte) == s.runByte) {
        std::string joined = s.runBytes;
        joined += fileBytes;
        if (s.runLength + count > 255 || PackedRun(byte, s.runLength + count) != joined) PutBracket(s, "");
    }
    if (int(byte) != s.runByte) s.runByte = byte;
    s.runLength += count;
    s.runBytes += fileBytes;
    s.out.append(count, char(byte));
}

// A byte of text.
void PutText(SourceText& s, uint8_t b) {
    if (b == '[') {
        s.out += "[[";
        EndRun(s);
    } else if (!IsTextByte(b)) {
        PutBracket(s, Number(b));
    } else {
        if (int(b) != s.runByte) EndRun(s);
        PutEqualBytes(s, b, 1, std::string_view(reinterpret_cast<const char*>(&b), 1));
    }
}

// Bytes as numeric tokens, text bytes as text.
void PutLiteral(SourceText& s, std::string_view bytes) {
    std::string numbers;
    for (const char ch : bytes) {
        const uint8_t b = uint8_t(ch);
        if (IsTextByte(b)) {
            if (!numbers.empty()) PutBracket(s, numbers), numbers.clear();
            PutText(s, b);
        } else {
            if (numbers.size() > kBracketLimit - 8) PutBracket(s, numbers), numbers.clear();  // within a bracket's length
            if (!numbers.empty()) numbers += ' ';
            numbers += Number(b);
        }
    }
    if (!numbers.empty()) PutBracket(s, numbers);
}

// 16 01 10 b or 16 01 a as colour words, where a colour word writes them.
bool PutColour(SourceText& s, std::string_view args, bool last) {
    if (args.size() == 2 && uint8_t(args[0]) == kColourEscape) {
        const uint8_t b = uint8_t(args[1]);
        if ((b & 0x0F) == 5 && b < 0x80) {  // magenta writes 05 where the others write 85
            const int y = b >> 4;
            const std::string magenta(ColourName(5));
            PutBracket(s, y == 0 ? magenta : magenta + " on " + std::string(ColourName(y)));
            return true;
        }
        if (b < 0x80 || b >= 0xA0 || (b & 0x0F) == 5) return false;
        const std::string name(ColourName(b & 0x0F));
        PutBracket(s, b < 0x90 ? name : name + " on blue");
        return true;
    }
    // The short form comes of "on" moving the output back over the colour's
    // last byte, which only a later byte overwrites.
    if (args.size() != 1 || last) return false;
    const uint8_t a = uint8_t(args[0]);
    if (a < 0x20 || a >= 0x80 || (a & 0x0F) == 5) return false;
    PutBracket(s, std::string(ColourName(a & 0x0F)) + " on " + std::string(ColourName(a >> 4)));
    return true;
}

bool PutRun(SourceText& s, uint8_t byte, uint8_t count, std::string_view fileBytes) {
    if (IsTextByte(byte) && PackedRun(byte, count) == fileBytes) {
        if (int(byte) != s.runByte) EndRun(s);
        PutEqualBytes(s, byte, count, fileBytes);
    } else if (IsTextByte(byte)) {
        PutBracket(s, SourceWordOf(Op::Run));
        PutText(s, byte);
        PutBracket(s, Number(count));
    } else {
        PutBracket(s, std::string(SourceWordOf(Op::Run)) + " " + Number(byte) + " " + Number(count));
    }
    return true;
}

// The word of the code's own family that writes it: tests, time, sizes, commands.
bool PutSpecial(SourceText& s, const DisplayCode& code, std::string_view unit) {
    const std::string_view args = unit.substr(code.bytes.size());
    auto at = [&](size_t i) { return uint8_t(args[i]); };
    const bool levelByte = args.size() == 1 && (IsLowerWordByte(at(0)) || (at(0) >= 'A' && at(0) <= 'Z')) &&
                           !(at(0) >= 'a' && at(0) <= 'z') && at(0) != '/';
    if (levelByte) {
        for (const TestFormWord& test : TestFormWords()) {
            if (code.op != test.op) continue;
            const char level = at(0) >= 'A' && at(0) <= 'Z' ? char(at(0) + 32) : char(at(0));
            const std::string word = std::string(1, level) + std::string(test.suffix);
            if (FindSourceWord(word)) return false;
            PutBracket(s, word);
            return true;
        }
    }
    if (code.op == Op::Iftime && args.size() == 3 && at(0) >= 1 && at(0) <= 6 && at(1) >= 1 && at(2) >= 1) {
        char time[16];
        std::snprintf(time, sizeof time, "%d:%02d", at(1) - 1, at(2) - 1);
        PutBracket(s, std::string(SourceWordOf(Op::Iftime)) + " " + std::string(TimeOperatorName(at(0))) + " " + time);
        return true;
    }
    if (code.op == Op::Textsize && args.size() == 2) {
        PutBracket(s, std::string(SourceWordOf(Op::Textsize)) + " " + Number(at(0)) + " " + Number(at(1)));
        return true;
    }
    if (code.op == Op::MenuCmd && args.size() == 2) {
        PutBracket(s, std::string(SourceWordOf(Op::MenuCmd)) + " " + std::to_string(at(0) * 256 + at(1)));
        return true;
    }
    if ((code.op == Op::MsgAttr || code.op == Op::Setpriv) && args.size() == 1 &&
        ((at(0) >= 'A' && at(0) <= 'Z') || IsDigit(at(0)))) {
        const char letter = at(0) >= 'A' && at(0) <= 'Z' ? char(at(0) + 32) : char(at(0));
        PutBracket(s, std::string(SourceWordOf(code.op)) + " " + letter);
        return true;
    }
    return false;
}

void PutCode(SourceText& s, const Decompile& d, const Unit& unit, bool last) {
    const std::string_view bytes = d.bytes.substr(unit.at, unit.length);
    const DisplayCode& code = *unit.code;
    const std::string_view args = bytes.substr(std::min(bytes.size(), code.bytes.size()));
    if ((code.op == Op::Acs || code.op == Op::Acsfile) && unit.length > 2) {
        PutBracket(s, std::string(SourceWordOf(code.op)) + " " +
                          std::string(bytes.substr(2, bytes.size() - 3)));
        return;
    }
    if (unit.target >= 0) {
        PutBracket(s, "goto L" + std::to_string(d.labels.at(size_t(unit.target))));
        return;
    }
    if (code.args == CodeArgs::Colour && PutColour(s, args, last)) return;
    if (code.args == CodeArgs::Run && args.size() == 2 && PutRun(s, uint8_t(args[0]), uint8_t(args[1]), bytes)) return;
    if (PutSpecial(s, code, bytes)) return;
    if (code.word.empty()) {
        PutLiteral(s, bytes);
        return;
    }
    std::string inner(code.word);
    switch (code.args) {
    case CodeArgs::None:
    case CodeArgs::Word:
    case CodeArgs::WordInLine:
    case CodeArgs::Line: PutBracket(s, inner); return;
    case CodeArgs::Byte:
        if (args.size() == 1 && IsTextByte(uint8_t(args[0]))) {
            PutBracket(s, inner);
            PutText(s, uint8_t(args[0]));
            return;
        }
        break;
    case CodeArgs::RepeatPattern:
        if (!args.empty() && args.size() == size_t(2 + uint8_t(args[0]))) {
            PutBracket(s, inner + " " + Number(uint8_t(args[0])));
            for (size_t i = 1; i + 1 < args.size(); ++i) PutText(s, uint8_t(args[i]));
            PutBracket(s, Number(uint8_t(args.back())));
            return;
        }
        break;
    default: break;
    }
    for (const char b : args) inner += " " + Number(uint8_t(b));
    PutBracket(s, inner);
}

std::string Render(const Decompile& d) {
    SourceText s;
    s.out.reserve(d.bytes.size() * 2);
    size_t lastWriting = d.units.empty() ? 0 : d.units.size() - 1;
    for (size_t i = 0; i < d.units.size(); ++i) {
        const Unit& unit = d.units[i];
        if (const auto label = d.labels.find(unit.at); label != d.labels.end())
            PutBracket(s, "/L" + std::to_string(label->second));
        if (unit.lineEnd && !unit.literal) {
            s.out += "\r\n";
            EndRun(s);
        } else if (unit.literal) {
            PutLiteral(s, d.bytes.substr(unit.at, unit.length));
        } else if (unit.code) {
            PutCode(s, d, unit, i == lastWriting);
        } else {
            PutText(s, uint8_t(d.bytes[unit.at]));
        }
    }
    if (const auto label = d.labels.find(d.bytes.size()); label != d.labels.end())
        PutBracket(s, "/L" + std::to_string(label->second));
    return s.out;
}

// Where the compiled source first differs from the file, or npos.
size_t FirstDifference(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? std::string_view::npos : n;
}

}  // namespace

std::string EditableForm(const std::string& source, const std::string& bytes) {
    std::string shorter = WithShortLines(source);
    if (shorter == source) return source;
    MeccaRun run;
    const CompiledDisplay back = CompileMecca(run, {"source.mec", InMemory(shorter)}, NoFiles);
    return back.bytes == bytes && back.messages.empty() ? shorter : source;
}

std::string DecompileDisplay(const std::string& bytes) {
    Decompile d;
    d.bytes = bytes;
    PlaceLabels(d);
    for (int mends = 0;; ++mends) {
        const std::string source = Render(d);
        MeccaRun run;
        const CompiledDisplay back = CompileMecca(run, {"decompiled.mec", InMemory(source)}, NoFiles);
        const size_t differs = FirstDifference(back.bytes, bytes);
        if (differs == std::string_view::npos && back.messages.empty()) return EditableForm(source, back.bytes);
        const bool allLiteral = std::all_of(d.units.begin(), d.units.end(), [](const Unit& u) { return u.literal; });
        // Numeric tokens are the last resort: when they do not give the bytes
        // back either (a source past the compiler's limits), nothing does.
        if (allLiteral) throw DecompileRefused("no MECCA source gives these bytes back");
        if (mends == kMaxMends || (differs == std::string_view::npos)) {
            // Words did not give the bytes back: every unit as numeric tokens.
            d.labels.clear();
            for (Unit& unit : d.units) unit.literal = true, unit.target = -1;
            continue;
        }
        // The unit where the bytes part, and the one before it (an "on" or a
        // run reaches back), become numeric tokens.
        const size_t i = UnitAt(d, std::min(differs, bytes.size() - 1));
        for (size_t k = i > 0 ? i - 1 : 0; k <= i; ++k) d.units[k].literal = true;
    }
}
