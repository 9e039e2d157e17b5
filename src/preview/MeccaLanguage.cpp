#include "preview/MeccaLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "mecca/SourceWords.h"

namespace {

struct Arguments {
    const char* word;
    int count;
};

const Arguments kArguments[] = {
    {"on", 1},        {"fg", 1},         {"bg", 1},         {"label", 1},    {"copy", 1},       {"include", 1},
    {"setpriv", 1},   {"msg_attr", 1},   {"menu_cmd", 1},   {"acs", 1},      {"access", 1},     {"acsfile", 1},
    {"accessfile", 1}, {"iftime", 2},    {"textsize", 2},   {"above", 2},    {"ae", 2},         {"be", 2},
    {"below", 2},     {"eq", 2},         {"equal", 2},      {"ge", 2},       {"gt", 2},         {"le", 2},
    {"lt", 2},        {"ne", 2},         {"notequal", 2},   {"unequal", 2},  {"goto", 1},       {"jump", 1},
    {"comment", kRestOfBracket},
};

bool IsSeparator(char ch, bool commaToo) { return ch == ' ' || ch == '\t' || ch == ';' || (commaToo && ch == ','); }

bool TakesCommas(const std::string& word) {
    const std::string w = LowerCase(word);
    return w == "acs" || w == "access" || w == "acsfile" || w == "accessfile";
}


}  // namespace

std::string LowerCase(const std::string& text) {
    std::string lower = text;
    for (char& ch : lower) ch = char(std::tolower((unsigned char)ch));
    return lower;
}

int MeccaByte(const std::string& word) {
    if (word.empty() || word.size() > 3) return -1;
    for (char ch : word)
        if (!std::isdigit((unsigned char)ch)) return -1;
    const int value = std::stoi(word);
    return value <= 255 ? value : -1;
}

int MeccaColour(const std::string& word) { return ColourNumber(word); }

int ArgumentCount(const std::string& word) {
    for (const Arguments& a : kArguments)
        if (word == a.word) return a.count;
    return 0;
}

std::vector<std::string> SplitBracket(const std::string& inside) {
    std::vector<std::string> words;
    bool commas = true;  // whether a comma ends the word being read
    for (size_t i = 0; i < inside.size();) {
        if (IsSeparator(inside[i], true)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < inside.size() && !IsSeparator(inside[end], commas)) ++end;
        words.push_back(inside.substr(i, end - i));
        commas = !TakesCommas(words.back());
        i = end;
    }
    return words;
}

MeccaPiece NextPiece(MeccaScanner& s) {
    const std::string& src = s.source;
    while (s.pos < src.size() && src[s.pos] == '\r') ++s.pos;
    MeccaPiece piece;
    piece.line = s.line;
    if (s.pos >= src.size() || src[s.pos] == '\x1A') return piece;
    const char ch = src[s.pos];
    if (ch == '\n') {
        ++s.pos;
        ++s.line;
        piece.kind = PieceKind::LineEnd;
        return piece;
    }
    if (ch == '[' && s.pos + 1 < src.size() && src[s.pos + 1] == '[') {
        s.pos += 2;
        piece.kind = PieceKind::Byte;
        piece.byte = '[';
        return piece;
    }
    if (ch == '[') {
        const size_t close = src.find_first_of("]\n\x1A", s.pos + 1);
        if (close == std::string::npos || src[close] != ']') {
            piece.kind = PieceKind::Unclosed;
            s.pos = src.size();
            return piece;
        }
        std::string inside = src.substr(s.pos + 1, close - s.pos - 1);
        inside.erase(std::remove(inside.begin(), inside.end(), '\r'), inside.end());
        piece.kind = PieceKind::Bracket;
        piece.words = SplitBracket(inside);
        s.pos = close + 1;
        return piece;
    }
    ++s.pos;
    piece.kind = PieceKind::Byte;
    piece.byte = (unsigned char)ch;
    return piece;
}

std::string TakePlainArgument(MeccaScanner& s) {
    const size_t start = s.pos;
    while (s.pos < s.source.size() && std::strchr(" \t\r\n\x1A[", s.source[s.pos]) == nullptr) ++s.pos;
    return s.source.substr(start, s.pos - start);
}
