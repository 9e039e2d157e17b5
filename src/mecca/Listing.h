// A compiled display file, one code a line: what the board will do with
// each byte, and the source line that wrote it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "mecca/Compiler.h"

// Lines of "OFFSET  HEX BYTES  MEANING  FILE:LINE" (the last column only
// where the source is known); a stretch of plain text is one line.
std::string ListDisplay(const CompiledDisplay& display);

// The parts of a listing line, for a player's trace: a unit's bytes in hex,
// and its meaning (a code with its arguments, or text).
std::string HexBytes(std::string_view bytes);
std::string MeaningOf(std::string_view unit, bool text = false);
// "FILE:LINE" of the source that wrote the byte at offset, by the marks; "".
std::string SourceLineOf(const std::vector<SourceMark>& marks, const std::vector<std::string>& files, size_t offset);
