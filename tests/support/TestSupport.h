// Helpers for driving the headless console and checking what it shows.
#pragma once
#include <string>
#include <vector>

#include "session/Session.h"

// A fresh temporary directory, removed with its contents at destruction.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string File(const std::string& name) const { return path + "/" + name; }
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// A key without a character code: character 0 and the PC scan code.
std::string Extended(int code);
// Queues text, then Enter.
void Answer(Console& console, const std::string& text);

// A drive C: in a temporary directory holding the configuration file and a
// header, with TALLOWMIRE_DRIVE_C pointing at it for the test's lifetime.
struct SampleDrive {
    TempDir dir;
    SampleDrive(const std::string& header = "HEADER\r\n", const std::string& compiler = "true");
    ~SampleDrive();
    std::string Host(const std::string& relative) const { return dir.File(relative); }
};

// Runs the whole program on the headless console. Returns the exit status,
// or -1 when the program was still waiting for a key at the script's end.
int RunScripted(Session& session);

// The screen as 25 rows of text, blanks trimmed on the right.
std::vector<std::string> ScreenRows(const Console& console);
// The row's text from column first to last, both included.
std::string Span(const Console& console, int row, int first, int last);
// Foreground of every cell in a span, or -1 when they differ.
int SpanColour(const Console& console, int row, int first, int last);
int SpanBackground(const Console& console, int row, int first, int last);

// Text without the blanks at its end (a terminal row as tmux gives it).
std::string Trimmed(std::string text);
// Text with its line ends as blanks and every run of blanks as one: the
// programs' closing lines wrap at words on a terminal, and this reads them
// as the sentences they are.
std::string Flat(const std::string& text);
// The longest run of one text byte a MECCA source writes, as the board's
// compiler packs it (a bracket, "[[" or a line end ends a run): that
// compiler writes a run's count modulo 256, so 256 or more shows wrong.
size_t LongestRunWritten(const std::string& source);

// A case as the compiler case table writes it: "\xNN" a byte, "c x N" the
// character c N times.
std::string DecodeCase(const std::string& text);
