// Source lines a person can edit: a line of a written source (the
// decompiler's, the ANSI converter's) longer than about limit characters is
// broken where MECCA lets a line end write nothing: inside a bracket (an
// empty one written there, or at a blank between its words), and between
// two text bytes that differ (a run of equal bytes is never split).
#pragma once
#include <string>

constexpr size_t kSourceLineLimit = 100;

std::string WithShortLines(const std::string& source, size_t limit = kSourceLineLimit);
