// What the program still does when it ends before its time (a fatal signal,
// a terminal gone, the error screen): remove a file that holds nothing worth
// keeping, and say one line on standard error. Prepared while the program
// runs, so that a signal handler can carry it out without allocating.
#pragma once
#include <string>
#include <vector>

// From now on an early end removes removePath (when not empty) and says
// line (when not empty).
void SetLastWords(const std::string& removePath, const std::string& line);
void ClearLastWords();

// Carries the last words out in ordinary code: the file removed, the line
// added to report. Clears them.
void TakeLastWords(std::vector<std::string>& report);

// Async-signal-safe: the file removed, the line written to standard error.
void SayLastWords();
