// What a program sets up about its process before anything else.
#pragma once
#include <csignal>

// Opens /dev/null on each of standard input, output and error that is
// closed, so that no file the program opens later takes their numbers (and
// the program's own messages never land in a bulletin).
void OpenStandardDescriptors();

// The signals that end a program, and those of a crash; a program that
// catches them cleans up and then dies of the same signal.
inline constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
inline constexpr int kCrashSignals[] = {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV};

// Async-signal-safe: dies of sig with its default action (a calling shell
// sees the signal; a crash leaves its core), else ends with 128 + sig.
[[noreturn]] void DieOf(int sig);

#include <string>
#include <string_view>

// One line for the sysop on standard error (the program's closing lines and
// notes): on a terminal wrapped at words to its width, never inside a word
// or a path; elsewhere, and for a FILE:LINE: message, one line as it is.
void SayToSysop(const std::string& line);

// Writes text to standard output and says on standard error (as program)
// when it could not all be written (a full disk, a closed pipe): the exit
// status to give, 0 or 1.
int WriteStandardOutput(const char* program, std::string_view text);

// The MECCA compiler's "*** N errors in compile ***" (the first in text,
// however many digits N has), or "".
std::string ErrorCountLine(std::string_view text);
