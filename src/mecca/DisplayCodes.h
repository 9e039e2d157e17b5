// The codes of a compiled display file (.bbs): each code's bytes, the
// arguments the board reads after them, and its name. The compiler writes
// them, the listing names them, the player plays them.
#pragma once
#include <cstdint>
#include <string_view>

enum class CodeArgs : uint8_t {
    None,          // nothing follows
    Byte,          // one byte
    TwoBytes,      // two bytes
    ThreeBytes,    // three bytes
    FourBytes,     // four bytes
    Word,          // plain text up to a byte of 20 or less, which the board eats
    Line,          // plain text up to and including the next line feed
    Colour,        // an attribute, or 10 and an attribute with bit 7 cleared
    Run,           // a byte and how many times
    RepeatPattern, // a length, that many bytes, how many times
    TwoThenLine,   // two bytes, then a line
};

struct DisplayCode {
    std::string_view bytes;  // the code itself: one to four bytes
    CodeArgs args;
    std::string_view name;
};

// The code at the start of bytes (longest match), or nullptr where the
// first byte is plain text (or a code the board ignores).
const DisplayCode* FindDisplayCode(std::string_view bytes);

// How many bytes the code at bytes[0] takes with its arguments (the eaten
// stop byte of a word not included), at most bytes.size().
size_t DisplayCodeLength(const DisplayCode& code, std::string_view bytes);
