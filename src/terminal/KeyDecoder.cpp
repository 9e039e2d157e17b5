#include "terminal/KeyDecoder.h"

#include <cstring>

#include "base/Cp437.h"

namespace {

std::string Extended(int code) { return std::string(1, '\0') + char(code); }

// Escape sequences of cursor, editing and function keys, as xterm, the Linux
// console, tmux, screen and rxvt send them, with their PC scan codes. Keypad
// Enter is the one that has a character code.
const struct {
    const char* sequence;  // after the ESC
    int code;
} kSequences[] = {
    {"[A", 72},   {"[B", 80},   {"[C", 77},   {"[D", 75},   {"[H", 71},   {"[F", 79},   {"[E", 76},
    {"OA", 72},   {"OB", 80},   {"OC", 77},   {"OD", 75},   {"OH", 71},   {"OF", 79},   {"OE", 76},
    {"[1~", 71},  {"[7~", 71},  {"[4~", 79},  {"[8~", 79},  {"[2~", 82},  {"[3~", 83},  {"[5~", 73},
    {"[6~", 81},  {"OP", 59},   {"OQ", 60},   {"OR", 61},   {"OS", 62},   {"[11~", 59}, {"[12~", 60},
    {"[13~", 61}, {"[14~", 62}, {"[15~", 63}, {"[17~", 64}, {"[18~", 65}, {"[19~", 66}, {"[20~", 67},
    {"[21~", 68}, {"[23~", 133}, {"[24~", 134}, {"[[A", 59}, {"[[B", 60},  {"[[C", 61},  {"[[D", 62},
    {"[[E", 63},
};

// PC scan codes of Alt with a letter or digit, as a PC keyboard gives them.
int AltCode(unsigned char ch) {
    static const char kLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    if (ch >= 'a' && ch <= 'z')
        for (int i = 0; i < int(sizeof kLetters); ++i)
            if (kLetters[i] == char(ch)) return 16 + i;
    if (ch >= '1' && ch <= '9') return 120 + (ch - '1');
    if (ch == '0') return 129;
    return 0;
}

// The key of a character that is not a control: its CP437 byte, or a key
// that no screen takes when code page 437 has no such character.
std::string CharacterKey(char32_t ch) {
    if (ch < 128) return std::string(1, char(ch));
    for (int code = 128; code < 256; ++code)
        if (Cp437ToUnicode[code] == ch) return std::string(1, char(code));
    return Extended(0);
}

std::string ControlKey(unsigned char ch) {
    if (ch == '\r' || ch == '\n') return "\r";
    if (ch == 127 || ch == 8) return "\b";
    if (ch == 0) return Extended(3);  // Ctrl-@, as on a PC
    return std::string(1, char(ch));
}

// A terminal's string reply (DCS "ESC P", OSC "ESC ]", APC "ESC _", PM
// "ESC ^", ended by ESC \\, or BEL for OSC): its length, 0 while it may still
// be coming, -1 when these bytes are none (after 256 bytes without its end,
// it is typing that began with Alt and that letter).
long StringReplyLength(const std::string& bytes, bool moreMayCome) {
    if (bytes.size() < 3) return moreMayCome ? 0 : -1;
    const bool osc = bytes[1] == ']';
    for (size_t i = 2; i < bytes.size() && i < 256; ++i) {
        if (osc && bytes[i] == '\a') return long(i + 1);
        if (bytes[i] == '\x1b') return i + 1 < bytes.size() ? (bytes[i + 1] == '\\' ? long(i + 2) : -1) : (moreMayCome ? 0 : -1);
    }
    return moreMayCome && bytes.size() < 256 ? 0 : -1;
}

// A CSI sequence: parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, one
// final byte 0x40-0x7E. The Linux console's F1-F5 ("[[A") end one later,
// mouse reports three later.
// Returns its length, 0 while unfinished, -n when byte n breaks it off.
long CsiLength(const std::string& bytes) {
    size_t i = 2;
    if (i < bytes.size() && bytes[i] == '[') return i + 1 < bytes.size() ? long(i + 2) : 0;
    // A mouse report (ESC [ M and three bytes), left on by some other program.
    if (i < bytes.size() && bytes[i] == 'M') return bytes.size() >= 6 ? 6 : 0;
    for (; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        if (b >= 0x40 && b <= 0x7E) return long(i + 1);
        if (b < 0x20 || b > 0x3F) return -long(i);
    }
    return 0;
}

std::string SequenceKey(const std::string& sequence) {
    for (const auto& s : kSequences)
        if (sequence == s.sequence) return Extended(s.code);
    if (sequence == "OM") return "\r";
    return {};
}

// bytes[0] is ESC.
size_t DecodeEscape(const std::string& bytes, bool moreMayCome, bool utf8, std::string& key) {
    if (bytes.size() == 1) {
        if (moreMayCome) return 0;
        key = "\x1b";
        return 1;
    }
    const unsigned char second = bytes[1];
    if (second == '[') {
        const long n = CsiLength(bytes);
        if (n > 0) {
            key = SequenceKey(bytes.substr(1, size_t(n) - 1));
            return size_t(n);
        }
        if (n == 0 && moreMayCome) return 0;
        if (n == 0 && bytes.size() == 2) return key = Extended(26), 2;  // Alt-[
        return n < 0 ? size_t(-n) : bytes.size();  // broken off or unfinished: dropped
    }
    if (second == 'O') {
        if (bytes.size() == 2) {
            if (moreMayCome) return 0;
            return key = Extended(AltCode('O')), 2;
        }
        key = SequenceKey(bytes.substr(1, 2));
        return 3;
    }
    if (second == '_' || second == 'P' || second == ']' || second == '^') {  // a late reply: dropped
        const long n = StringReplyLength(bytes, moreMayCome);
        if (n > 0) return size_t(n);
        if (n == 0) return 0;
    }
    if (second == '\x1b') return key = "\x1b", 1;  // Escape, then whatever the next ESC starts
    // Alt with a key: ESC and its character.
    std::string inner;
    const size_t n = DecodeKey(bytes.substr(1), moreMayCome, utf8, inner);
    if (n == 0) return 0;
    if (!inner.empty()) key = Extended(inner.size() == 1 ? AltCode((unsigned char)inner[0]) : 0);
    return n + 1;
}

}  // namespace

size_t DecodeKey(const std::string& bytes, bool moreMayCome, bool utf8, std::string& key) {
    key.clear();
    if (bytes.empty()) return 0;
    const unsigned char first = bytes[0];
    if (first == 0x1b) return DecodeEscape(bytes, moreMayCome, utf8, key);
    if (first < 0x20 || first == 0x7f) return key = ControlKey(first), 1;
    if (first < 0x80 || !utf8) return key = std::string(1, char(first)), 1;
    char32_t ch = 0;
    const int n = Utf8Length(bytes, 0, ch);
    if (n == 0) {
        if (moreMayCome) return 0;
        return bytes.size();  // a sequence never finished: dropped
    }
    if (n < 0) return size_t(-n);
    key = CharacterKey(ch);
    return size_t(n);
}
