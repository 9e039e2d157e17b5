// The terminal front-end: mirrors the console model to a real terminal with
// ncursesw and feeds its keys into the model's queue.
#pragma once
#include <string>
#include <vector>

#include "console/Console.h"

// Takes over the terminal on standard input and output for console.
void TerminalOpen(Console& console);
// Gives the terminal back and leaves the model's last screen on the normal
// screen, with the cursor on the row after its last printed line.
void TerminalClose(Console& console);
// Restores the terminal without printing anything (for unexpected ends).
void TerminalAbandon();
// Shows the console and sleeps until a key is queued (true) or fd can be
// read (false).
bool TerminalWaitKeyOr(Console& console, int fd);

// Lines of the program's own under the caller's 25 rows, shown from the next
// update on while the terminal is taller (each cut to its width).
void TerminalShowBelow(const std::vector<std::string>& lines);
// How many rows the terminal has under the caller's 25 now, and its width.
int TerminalRowsBelow();
int TerminalColumns();

// From now on Ctrl-C typed at the terminal is a key (byte 03), not a
// signal; a SIGINT sent to the program still ends it.
void TerminalTakeInterruptAsKey();
// The caller's screen: on a terminal of 24 rows, the 24 of the caller's 25
// that hold the cursor (1-24 until the display reaches row 25, then 2-25,
// as a 24-row caller's terminal scrolls); a smaller terminal shows the
// program's notice until it is large enough, where q and Ctrl-C still leave.
void TerminalFollowsTheCaller(const char* program);
// Whether the caller's screen was shown on fewer rows than its 25.
bool TerminalShowedFewerRows();
// Whether the screen is shown now (not the notice of a small terminal).
bool TerminalShowsScreen();
