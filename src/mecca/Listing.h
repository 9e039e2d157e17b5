// A compiled display file, one code a line: what the board will do with
// each byte, and the source line that wrote it.
#pragma once
#include <string>

#include "mecca/Compiler.h"

// Lines of "OFFSET  HEX BYTES  MEANING  FILE:LINE" (the last column only
// where the source is known); a stretch of plain text is one line.
std::string ListDisplay(const CompiledDisplay& display);
