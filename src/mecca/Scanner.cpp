#include "mecca/Scanner.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// The bytes that end a stretch of text, and those that end the usual bracket.
constexpr std::array<bool, 256> kEndsText = [] {
    std::array<bool, 256> ends{};
    ends['\r'] = ends['\n'] = ends['['] = true;
    return ends;
}();
constexpr std::array<bool, 256> kEndsBracket = [] {
    std::array<bool, 256> ends{};
    ends['\r'] = ends['\n'] = ends[']'] = true;
    return ends;
}();

// Where the text from i ends (a CR, LF or "["), eight bytes at a time.
size_t TextEnd(std::string_view text, size_t i) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const char* p = text.data();
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        const uint64_t ends = ZeroBytes(w ^ ('\r' * kOnes)) | ZeroBytes(w ^ ('\n' * kOnes)) | ZeroBytes(w ^ ('[' * kOnes));
        if (ends) return i + size_t(__builtin_ctzll(ends)) / 8;
    }
    while (i < text.size() && !kEndsText[uint8_t(p[i])]) ++i;
    return i;
}

// A bracket whose content starts at s.pos: the usual one, short, on one
// line and closed, in place; any other gathered into s.content.
Piece ScanBracket(MeccaScanner& s) {
    const std::string_view text = s.source;
    Piece piece{PieceKind::Bracket, {}, s.line};
    size_t close = s.pos;
    while (close < text.size() && close - s.pos < kBracketLimit && !kEndsBracket[uint8_t(text[close])]) ++close;
    if (close < text.size() && text[close] == ']' && close - s.pos < kBracketLimit) {
        piece.text = text.substr(s.pos, close - s.pos);
        s.pos = close + 1;
        return piece;
    }
    s.content.clear();
    bool closed = false;
    while (s.pos < text.size()) {
        const char ch = text[s.pos++];
        if (ch == '\r') continue;
        if (ch == '\n') ++s.line;
        if (ch == ']') {
            closed = true;
            break;
        }
        if (s.content.size() == kBracketLimit) break;  // this byte is lost, the rest is text
        s.content.push_back(ch);
    }
    piece.text = s.content;
    piece.tooLong = s.content.size() >= kBracketLimit;
    if (!closed && !piece.tooLong) piece.kind = PieceKind::Unclosed;
    return piece;
}

}  // namespace

bool IsSeparator(char c, bool commaEnds) {
    return c == ' ' || c == '\t' || c == '\n' || c == ';' || (commaEnds && c == ',');
}

Piece NextPiece(MeccaScanner& s) {
    const std::string_view text = s.source;
    while (s.pos < text.size() && text[s.pos] == '\r') ++s.pos;
    if (s.pos >= text.size()) return {PieceKind::End, {}, s.line};
    const char ch = text[s.pos];
    if (ch == '\n') {
        ++s.pos;
        return {PieceKind::LineEnd, {}, s.line++};
    }
    if (ch == '[') {
        size_t next = s.pos + 1;
        while (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '[') {
            s.pos = next + 1;
            return {PieceKind::OpenBracket, {}, s.line};
        }
        s.pos = next;
        return ScanBracket(s);
    }
    const size_t start = s.pos;
    s.pos = TextEnd(text, s.pos);
    return {PieceKind::Text, text.substr(start, s.pos - start), s.line};
}

bool NextWord(BracketWords& words, std::string_view& word, int& line, bool commaEnds) {
    const std::string_view text = words.text;
    while (words.at < text.size() && IsSeparator(text[words.at], commaEnds)) {
        if (text[words.at] == '\n') ++words.line;
        ++words.at;
    }
    if (words.at >= text.size()) return false;
    const size_t start = words.at;
    while (words.at < text.size() && !IsSeparator(text[words.at], commaEnds)) ++words.at;
    word = text.substr(start, words.at - start);
    line = words.line;
    return true;
}
