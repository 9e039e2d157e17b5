// ANSI art (.ans, as ANSI editors save it) into a MECCA source that shows
// the caller what the board shows when it plays the raw file: the art is
// drawn on a canvas as the board and the caller's terminal draw it (cursor
// moves, saved positions, clears, the column-80 wrap, art taller than the
// screen), then the canvas is written row by row with colour words.
#pragma once
#include <string>
#include <vector>

struct ConvertedArt {
    std::string source;                 // the .mec, CR LF line ends, code page 437
    std::vector<std::string> warnings;  // what the sysop should know: width, iCE colours, board codes in the art
    std::string error;                  // why there is no source (art past the limits), or ""
};

// The largest art converted: bytes, and rows as the caller's screen draws it.
constexpr size_t kArtByteLimit = size_t(1) << 20;
constexpr size_t kArtRowLimit = 10000;

ConvertedArt ConvertAnsi(const std::string& bytes);
