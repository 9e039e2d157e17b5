#include "base/Text.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/Failure.h"

namespace {

bool IsDigitOfBase(char ch, int base) {
    if (ch >= '0' && ch <= '9') return ch - '0' < base;
    if (base == 16) return (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
    return false;
}

int DigitValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    return (ch | 0x20) - 'a' + 10;
}

// "&H..." and "&O..." (or "&..." for octal) numbers.
double BasedNumber(const std::string& text, size_t i) {
    int base = 8;
    if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) base = 16, ++i;
    else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < text.size() && IsDigitOfBase(text[i], base); ++i)
        value = std::min<uint64_t>(value * base + DigitValue(text[i]), uint64_t(1) << 40);
    const bool longMark = i < text.size() && text[i] == '&';
    double result;
    if (value <= 0xFFFF && !longMark) result = int16_t(uint16_t(value));
    else if (value <= 0xFFFFFFFFu) result = int32_t(uint32_t(value));
    else throw RunFailure("overflow");
    return negative ? -result : result;
}

bool Ignored(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

}  // namespace

double TextToNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    if (i < text.size() && text[i] == '&') return BasedNumber(text, i + 1);

    // Decimal: collect the significant characters, skipping white space anywhere.
    auto next = [&]() -> char {
        while (i < text.size() && Ignored(text[i])) ++i;
        return i < text.size() ? text[i] : '\0';
    };
    std::string number;
    char ch = next();
    if (ch == '+' || ch == '-') number += ch, ++i;
    int significant = 0;
    bool point = false, digits = false;
    for (ch = next(); (ch >= '0' && ch <= '9') || (ch == '.' && !point); ch = next()) {
        ++i;
        if (ch == '.') {
            point = true;
            number += ch;
            continue;
        }
        digits = true;
        if (significant == 0 && ch == '0') {
            number += ch;
            continue;
        }
        // Only the first 18 significant digits count; later ones keep the magnitude.
        if (++significant > 18) {
            if (!point) number += '0';
            continue;
        }
        number += ch;
    }
    if (!digits) return 0;
    if (ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd') {
        ++i;
        std::string exponent;
        ch = next();
        if (ch == '+' || ch == '-') exponent += ch, ++i;
        for (ch = next(); ch >= '0' && ch <= '9'; ch = next()) exponent += ch, ++i;
        if (!exponent.empty() && exponent != "+" && exponent != "-") number += "e" + exponent;
    }
    const double value = std::strtod(number.c_str(), nullptr);
    if (std::isinf(value)) throw RunFailure("overflow");
    return value;
}

long long RoundToWhole(double value) {
    const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
    if (rounded >= 9.2e18) return INT64_MAX;
    if (rounded <= -9.2e18) return INT64_MIN;
    return (long long)rounded;
}

double FloorToWhole(double value) { return std::floor(value); }

std::string UpperCase(const std::string& text) {
    std::string result = text;
    for (char& ch : result)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
    return result;
}

std::string LowerCase(const std::string& text) {
    std::string result = text;
    for (char& ch : result)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
    return result;
}

std::string TrimLeft(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimRight(const std::string& text) {
    const size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string LeftPart(const std::string& text, long long n) {
    if (n < 0) throw RunFailure("invalid argument: negative length");
    return text.substr(0, std::min<size_t>(n, text.size()));
}

std::string RightPart(const std::string& text, long long n) {
    if (n < 0) throw RunFailure("invalid argument: negative length");
    const size_t keep = std::min<size_t>(n, text.size());
    return text.substr(text.size() - keep);
}

std::string Spaces(long long n) {
    if (n < 0) throw RunFailure("invalid argument: negative length");
    return std::string(size_t(n), ' ');
}

std::string CharacterOf(int code) {
    if (code < 0 || code > 255) throw RunFailure("invalid argument: character code");
    return std::string(1, char(code));
}

int CodeOf(const std::string& text) {
    if (text.empty()) throw RunFailure("invalid argument: empty text");
    return (unsigned char)text[0];
}

Order CompareText(const std::string& a, const std::string& b) {
    const int c = a.compare(b);  // std::string compares chars as unsigned bytes
    return c < 0 ? Order::Less : c > 0 ? Order::Greater : Order::Equal;
}

std::vector<std::string> SplitFields(const std::string& text, const std::string& separators) {
    std::vector<std::string> fields;
    std::string field;
    for (char ch : text) {
        if (separators.find(ch) != std::string::npos) {
            if (!field.empty()) fields.push_back(field);
            field.clear();
        } else {
            field += ch;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

namespace {
// Characters, not bytes: a UTF-8 sequence counts once.
size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
// The bytes of the first n characters.
size_t BytesOf(const std::string& text, size_t n) {
    size_t at = 0;
    for (size_t seen = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == n) break;
    return at;
}
}  // namespace

std::vector<std::string> WrapAtWords(const std::string& text, size_t width, bool splitLongWords) {
    width = std::max<size_t>(width, 1);
    std::vector<std::string> lines(1);
    for (std::string word : SplitFields(text, " ")) {
        for (; splitLongWords && CharacterCount(word) > width; word.erase(0, BytesOf(word, width))) {
            if (!lines.back().empty()) lines.emplace_back();
            lines.back() = word.substr(0, BytesOf(word, width));
            lines.emplace_back();
        }
        if (word.empty()) continue;
        if (!lines.back().empty() && CharacterCount(lines.back()) + 1 + CharacterCount(word) > width) lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word;
    }
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

unsigned DigitsMod65536(std::string_view text, bool negative) {
    unsigned value = 0;
    for (size_t at = 0; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = (value * 10 + unsigned(text[at] - '0')) & 0xFFFF;
    return negative ? (0x10000 - value) & 0xFFFF : value;
}
