// Shows a MECCA source file on the console as a caller of the board sees it.
#pragma once
#include <string>
#include <vector>

#include "console/Console.h"

struct MeccaProblem {
    int line;
    std::string what;
};

// The prompt a caller sees at [enter].
inline const std::string kPressEnterPrompt = "Press ENTER to continue";

// Interprets source: text and CP437 bytes as they are, colour tokens, [cls],
// [enter], [pause], [comment ...], [[ and [NN]. CR is ignored and LF ends a
// line. Unknown tokens show as a short marker. With interactive, [enter]
// waits for Enter and [pause] waits half a second (a key cuts it short).
// Stops at an unclosed bracket and reports it with its line number.
std::vector<MeccaProblem> ShowMecca(Console& console, const std::string& source, bool interactive);

// The console colour of a MECCA colour name, or -1.
int MeccaColour(const std::string& name);
