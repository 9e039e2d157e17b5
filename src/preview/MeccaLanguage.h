// The MECCA language as the compiler reads it: the pieces of a source file,
// the words of a bracket, and what the compiler knows of each word.
#pragma once
#include <string>
#include <vector>

// A position in a MECCA source file.
struct MeccaScanner {
    const std::string& source;
    size_t pos = 0;
    int line = 1;
};

enum class PieceKind { Byte, LineEnd, Bracket, Unclosed, End };

struct MeccaPiece {
    PieceKind kind = PieceKind::End;
    unsigned char byte = 0;           // Byte: a byte shown as it is ("[[" gives '[')
    std::vector<std::string> words;   // Bracket: its words, as written
    int line = 1;                     // where the piece starts
};

// The next piece: a byte of text, a line end (LF; CR is dropped), a bracket,
// a bracket never closed on its line, or the end (of the bytes, or Ctrl-Z).
MeccaPiece NextPiece(MeccaScanner& scanner);
// The plain-text argument that [display], [link] or [ifexist] take after
// their bracket: up to the next blank or line end.
std::string TakePlainArgument(MeccaScanner& scanner);

// The words of a bracket: separated by blanks, tabs, "," or ";", except that
// a comma does not end the word after "acs", "access", "acsfile" or "accessfile".
std::vector<std::string> SplitBracket(const std::string& inside);

std::string LowerCase(const std::string& text);
// The byte a number word writes ("[201]"), or -1 for a word that is no such number.
int MeccaByte(const std::string& word);
// The console colour of a colour word (lower case), or -1.
int MeccaColour(const std::string& word);
// How many of the words after this one (lower case) it takes as arguments;
// kRestOfBracket for "comment".
constexpr int kRestOfBracket = 1000;
int ArgumentCount(const std::string& word);
