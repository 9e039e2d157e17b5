// The program on a pseudo-terminal that the test itself plays the terminal
// of: it sees every byte the program writes and answers when it likes.
#pragma once
#include <string>
#include <sys/types.h>

struct Pty {
    pid_t pid = -1;
    int master = -1;
    std::string seen;  // every byte the program wrote so far
    // Starts command (run by sh) on a terminal of columns x rows cells of
    // xPixels x yPixels in all (0: not told).
    explicit Pty(const std::string& command, int columns = 80, int rows = 25, int xPixels = 0, int yPixels = 0);
    ~Pty();
    // Reads until text has been seen (true) or the time is up (false).
    bool WaitFor(const std::string& text, double timeoutSeconds = 10);
    // Reads whatever comes within seconds.
    void Drain(double seconds);
    void Write(const std::string& bytes) const;
    // Waits for the title screen, answers it with two keys (the second cuts
    // the melt short) and waits for the first question; false if it never came.
    bool PastTitle();
    // Waits for the program to end and returns its exit status (-1 on timeout).
    int Wait(double timeoutSeconds = 10);
};
