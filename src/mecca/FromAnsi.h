// ANSI art (.ans, as ANSI editors save it) into a MECCA source that shows
// the caller what the board shows when it plays the raw file: the art is
// drawn on a canvas as the board and the caller's terminal draw it (cursor
// moves, saved positions, clears, the column-80 wrap, art taller than the
// screen), then the canvas is written row by row with colour words.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct ConvertedArt {
    std::string source;                 // the .mec, CR LF line ends, code page 437
    std::vector<std::string> warnings;  // what the sysop should know: width, iCE colours, board codes in the art
};

ConvertedArt ConvertAnsi(const std::string& bytes);

// What the board plays of a raw file: the bytes before a SAUCE record in its
// last 128 bytes, the comment block it announces, and a Ctrl-Z just before
// them. width and ice, when given, get the record's character width (0 for
// none) and its iCE colour flag.
std::string_view WithoutSauce(std::string_view bytes, int* width = nullptr, bool* ice = nullptr);
