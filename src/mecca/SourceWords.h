// The words of MECCA source: every word the compiler knows, what it writes
// and what it takes from the rest of its bracket; the colour names, the
// comparisons and the menu commands. Names are lower case: the compiler
// lower-cases a whole bracket before it looks at it.
#pragma once
#include <cstdint>
#include <array>
#include <span>
#include <string_view>

#include "mecca/DisplayCodes.h"

enum class WordKind : uint8_t {
    Fixed,        // writes its bytes
    Colour,       // writes its bytes and sets the colour state to its number
    Bright,       // the colour state with the intensity bit set
    Dim,          // ... cleared
    Steady,       // the colour state as it is
    Foreground,   // fg COLOUR: the foreground of the colour state
    Background,   // bg COLOUR: the background of the colour state
    On,           // on COLOUR: adds a background to the byte last written
    Save,         // stores the colour state
    Restore,      // takes the stored colour back, writes nothing
    Load,         // takes the stored colour back and writes it
    Comment,      // drops the rest of the bracket
    Label,        // label NAME: defines a label
    Copy,         // copy NAME: the file's bytes, as they are
    Include,      // include NAME: the file, compiled in place
    FirstLetter,  // its bytes, then the first character of the next word, upper-cased
    Acs,          // its bytes, the next word (a comma does not end it), a blank
    MenuCommand,  // its bytes, then the command's number, high byte first
    IfTime,       // its bytes, the operator's number, hour + 1, minute + 1
    TextSize,     // its bytes, then two numbers (FF for a missing one)
    Compare,      // OP LEVEL ACTION: a privilege test
    Goto,         // its bytes; the next label reference needs no warning
};

// The comparisons, in the order of their byte table.
enum CompareOp : int { kGt, kLt, kEq, kNe, kGe, kLe };

// A word writes nothing of the board's codes, or no code before its bytes.
constexpr Op kNoCode = Op(0xFF);

// What a word writes alone is its operation's code, then args.
struct SourceWord {
    std::string_view name;
    WordKind kind;
    Op op;                  // kNoCode: none
    std::string_view args;  // the bytes after the code
    int number;             // Colour: the colour; Compare: the CompareOp
};

// The known word of that (lower-case) name, or nullptr.
const SourceWord* FindSourceWord(std::string_view name);
// Every known word, in alphabetical order.
std::span<const SourceWord> AllSourceWords();
// The first word (in alphabetical order) that writes op's code, "" for none:
// how the decompiler names a code whose arguments it writes itself.
std::string_view SourceWordOf(Op op);

// The number of a colour name (black 0 ... white 15), or -1.
int ColourNumber(std::string_view name);
// The name a colour number (0-15) is written by: "gray" for 7, "darkgray" for 8.
std::string_view ColourName(int number);

// The privilege tests written as a level's character and a suffix
// ("nbelow", "sequal", "afile", "dline", "xxclude").
struct TestFormWord {
    std::string_view suffix;
    Op op;
};
std::span<const TestFormWord> TestFormWords();

// The number of a menu command name, or -1.
int MenuCommandNumber(std::string_view name);

// The privilege tests a comparison writes for each action (show, skip,
// quit), up to two each, kNoCode where fewer; and whether quit appends the
// quit code and a line end.
struct CompareForm {
    std::array<Op, 2> show, skip, quit;
    bool quitCode;
};
const CompareForm& CompareForms(CompareOp op);

// What the action word of a comparison asks for: 0 show, 1 skip, 2 quit, -1 unknown.
int CompareAction(std::string_view word);

// The operator numbers of [iftime] (gt 1 ... le 6), by comparison word; 0 for none.
int TimeOperator(std::string_view word);
// The short word of an operator number ("gt" for 1), or "?".
std::string_view TimeOperatorName(int number);
// Whether a compares so with b.
bool Compares(CompareOp op, long a, long b);
