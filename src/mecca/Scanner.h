// The MECCA scanner: a source file cut into the pieces the compiler takes
// (text, line ends, literal brackets, brackets), and a bracket into words.
// CR bytes are dropped everywhere.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Flags the zero bytes of v, eight bytes at a time (the lowest flag is
// always a true one): how text is searched for the bytes that end it.
constexpr uint64_t ZeroBytes(uint64_t v) { return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull; }

// Content bytes that make a bracket too long: from this many the bracket is
// reported, and without a "]" within one more byte it ends here.
constexpr size_t kBracketLimit = 1999;

enum class PieceKind {
    Text,          // bytes to write as they are (no CR, LF or "[")
    LineEnd,       // a LF
    OpenBracket,   // "[[": one "[" to write, never part of a run
    Bracket,       // the content of [...]
    Unclosed,      // a bracket still open at the end of the file
    End,
};

struct Piece {
    PieceKind kind = PieceKind::End;
    std::string_view text;  // Text, Bracket: the bytes as written
    int line = 1;           // where the piece starts
    bool tooLong = false;   // Bracket: kBracketLimit bytes or more
};

struct MeccaScanner {
    std::string_view source;
    size_t pos = 0;
    int line = 1;
    std::string content;  // a bracket that had to be gathered (CR bytes dropped)
};

Piece NextPiece(MeccaScanner& scanner);

// The words of a bracket, lower-cased, one at a time.
struct BracketWords {
    std::string_view text;
    size_t at = 0;
    int line = 1;
};

// Whether c ends a word in a bracket (blank, tab, line end, ";", and ","
// unless commaEnds is false).
bool IsSeparator(char c, bool commaEnds = true);

// The next word and the line it starts on; false at the end of the bracket.
// Words end at blanks, tabs, line ends and ";", and at "," unless commaEnds
// is false (the argument of [acs]).
bool NextWord(BracketWords& words, std::string_view& word, int& line, bool commaEnds = true);
