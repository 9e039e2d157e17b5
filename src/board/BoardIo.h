// The player's one door to the world beyond the caller's screen: the files
// a display names (found, read and compiled by DisplayFiles), file tests,
// the clock, the keyboard and the pause. Everything else the player does is
// computation on its records, so it plays the same headless in tests (the
// console's scripted keys, real files in a folder) as in a terminal.
#pragma once
#include <ctime>
#include <string>

#include "board/DisplayFiles.h"
#include "console/Console.h"

namespace board {

// When the file a display names was changed, found as the board finds it
// (a rooted DOS name as it is, else in folder); -1 when there is none.
time_t FileChangedAt(const std::string& folder, const std::string& name);
// The clock, for a caller whose moment was not given.
time_t ClockNow();
// The console's part, a link-time seam: BoardConsole (the front-end's keys
// and a pause) or BoardKeyless (neither), as the program needs.
// A key typed at the console, blocking until there is one: its text.
std::string TypedKey(Console& console);
// [pause]: the screen shown as it is, for half a second.
void ShowAndPause(Console& console);

}  // namespace board
