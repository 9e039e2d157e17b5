#include "mecca/Listing.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "mecca/DisplayCodes.h"
#include "mecca/SourceWords.h"

namespace {

}  // namespace

std::string HexBytes(std::string_view bytes) {
    std::string hex;
    char two[4];
    for (const char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", unsigned(uint8_t(b)));
        if (!hex.empty()) hex += ' ';
        hex += two;
    }
    return hex;
}

namespace {

// Printable ASCII as it is, any other byte as \xNN; within quotes, the
// quote and the backslash are escaped too.
std::string Printable(std::string_view bytes, bool quoted = true) {
    std::string text;
    char escape[8];
    for (const char b : bytes) {
        const uint8_t u = uint8_t(b);
        if (quoted && (u == '"' || u == '\\')) {
            text += '\\';
            text += b;
        } else if (u >= 0x20 && u < 0x7F) {
            text += b;
        } else {
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            text += escape;
        }
    }
    return text;
}

// An attribute named as the decompiler writes it: "lightgreen on blue".
std::string Colour(uint8_t a, bool blinkBit) {
    std::string meaning(ColourName(a & 0x0F));
    if ((a >> 4) & 7) meaning += " on " + std::string(ColourName((a >> 4) & 7));
    if (blinkBit && (a & 0x80)) meaning += " blink";
    return meaning;
}

std::string Describe(const DisplayCode& code, std::string_view bytes) {
    const std::string_view args = bytes.substr(std::min(code.bytes.size(), bytes.size()));
    const std::string name(code.name);
    auto at = [&](size_t i) { return i < args.size() ? uint8_t(args[i]) : 0; };
    switch (code.args) {
    case CodeArgs::None: return name;
    // Listed as the codes the board swallows: the byte after 16, and what the
    // player read with it.
    case CodeArgs::NextCode: case CodeArgs::FiveCodes: return name + " \"" + Printable(bytes.substr(1)) + "\"";
    case CodeArgs::Byte: case CodeArgs::ByteThenWord: return name + " \"" + Printable(args) + "\"";
    case CodeArgs::Word: case CodeArgs::WordInLine: {
        std::string_view word = args;  // a player's trace has the byte that ended it too
        while (!word.empty() && uint8_t(word.back()) <= 0x20) word.remove_suffix(1);
        return name + " " + Printable(word, false);
    }
    case CodeArgs::Line: {
        std::string_view line = args;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        return name + " " + Printable(line, false);
    }
    case CodeArgs::TwoThenLine:
        return name + " " + std::to_string(at(0) * 256 + at(1)) + " " +
               Printable(args.substr(std::min<size_t>(2, args.size())), false);
    case CodeArgs::Colour: return args.size() >= 2 && at(0) == kColourEscape ? Colour(at(1) & 0x7F, false) : Colour(at(0), true);
    case CodeArgs::Run: return "run of " + std::to_string(at(1)) + " \"" + Printable(args.substr(0, 1)) + "\"";
    case CodeArgs::TwoBytes: return name + " " + std::to_string(at(0)) + " " + std::to_string(at(1));
    case CodeArgs::ThreeBytes:
        if (code.op == Op::Iftime) {
            char time[16];
            std::snprintf(time, sizeof time, "%d:%02d", int(at(1)) - 1, int(at(2)) - 1);
            return name + " " + std::string(TimeOperatorName(at(0))) + " " + time;
        }
        return name + " " + HexBytes(args);
    case CodeArgs::FourBytes: return name + " " + HexBytes(args);
    case CodeArgs::RepeatPattern: {
        const size_t length = at(0), shown = std::min(length, kRepeatPatternLimit);
        const std::string_view pattern = args.substr(std::min<size_t>(1, args.size()), shown);
        std::string meaning = name + " \"" + Printable(pattern) + "\" " + std::to_string(at(1 + shown)) + " times";
        if (length > kRepeatPatternLimit && args.size() > 2 + shown)
            meaning += ", then \"" + Printable(args.substr(2 + shown)) + "\" sent raw";
        return meaning;
    }
    }
    return name;
}


// Where the mark after offset starts, so that a text line keeps to one source line.
size_t NextMark(const CompiledDisplay& display, size_t offset) {
    const auto& marks = display.marks;
    auto after = std::upper_bound(marks.begin(), marks.end(), offset,
                                  [](size_t o, const SourceMark& m) { return o < m.offset; });
    return after == marks.end() ? display.bytes.size() : after->offset;
}

std::string TextMeaning(std::string_view text) { return "text \"" + Printable(text) + "\""; }

}  // namespace

std::string SourceLineOf(const std::vector<SourceMark>& marks, const std::vector<std::string>& files, size_t offset) {
    auto after = std::upper_bound(marks.begin(), marks.end(), offset,
                                  [](size_t o, const SourceMark& m) { return o < m.offset; });
    if (after == marks.begin()) return "";
    const SourceMark& mark = *(after - 1);
    return files[mark.file] + ":" + std::to_string(mark.line);
}

std::string MeaningOf(std::string_view unit, bool text) {
    if (unit.empty()) return "";
    if (const DisplayCode* code = text ? nullptr : FindDisplayCode(unit)) return Describe(*code, unit);
    return TextMeaning(unit);
}

std::string ListDisplay(const CompiledDisplay& display) {
    const std::string_view bytes = display.bytes;
    std::string listing;
    size_t i = 0;
    while (i < bytes.size()) {
        const std::string_view rest = bytes.substr(i);
        size_t length;
        std::string meaning;
        if (const DisplayCode* code = FindDisplayCode(rest)) {
            length = std::max<size_t>(1, DisplayCodeLength(*code, rest));
            meaning = Describe(*code, rest.substr(0, length));
        } else {
            const size_t end = std::min(bytes.size(), NextMark(display, i));
            length = 1;
            while (i + length < end && !StartsDisplayCode(uint8_t(bytes[i + length]))) ++length;
            meaning = TextMeaning(rest.substr(0, length));
        }
        std::string row = std::to_string(i) + "  " + HexBytes(rest.substr(0, length)) + "  " + meaning;
        if (const std::string source = SourceLineOf(display.marks, display.files, i); !source.empty()) row += "  " + source;
        listing += row + "\n";
        i += length;
    }
    return listing;
}
