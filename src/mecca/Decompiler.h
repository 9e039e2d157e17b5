// The decompiler: a compiled display file (.bbs) back to a MECCA source that
// compiles to the same bytes, written as a sysop would write it: colours and
// codes by name, text as text, one source line per line of the display,
// labels numbered L1, L2... in the order of the file.
#pragma once
#include <stdexcept>
#include <string>

// A display file that no source can give (beyond the compiler's limits).
struct DecompileRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The source (CR LF line ends, code page 437) for the bytes of a display
// file. The result is checked by compiling it back; where a friendlier form
// does not give the same bytes, the bytes are written as numeric tokens.
std::string DecompileDisplay(const std::string& bytes);

// source with its long lines broken where a line end writes nothing, when
// it still compiles to bytes (with no message); else source as it is.
std::string EditableForm(const std::string& source, const std::string& bytes);
