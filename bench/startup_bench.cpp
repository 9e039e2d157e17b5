// Start-up of Tallowmire on a pseudo-terminal that answers the graphics
// query at once, as a terminal does: the time from start to the first
// complete screen (the title with its key prompt), over many runs.
// Usage: startup_bench TALLOWMIRE_BINARY DRIVE_C_DIRECTORY [RUNS]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from the start of the program to its first complete screen.
double FirstScreen(const std::string& binary, const std::string& drive) {
    int master = -1;
    winsize size{25, 80, 0, 0};
    const auto start = Clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("TALLOWMIRE_DRIVE_C", drive.c_str(), 1);
        execl(binary.c_str(), binary.c_str(), (char*)nullptr);
        _exit(127);
    }
    std::string seen;
    bool answered = false;
    double seconds = -1;
    while (std::chrono::duration<double>(Clock::now() - start).count() < 5) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, size_t(n));
        if (!answered && seen.find("\x1b[c") != std::string::npos) {
            const char answer[] = "\x1b[?62;22c";  // a VT220 with ANSI colour, no pictures
            if (write(master, answer, sizeof answer - 1) < 0) break;
            answered = true;
        }
        if (seen.find("Continue") != std::string::npos) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(master);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench TALLOWMIRE_BINARY DRIVE_C_DIRECTORY [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 30;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        if (const double t = FirstScreen(argv[1], argv[2]); t >= 0) times.push_back(t * 1000);
    if (times.empty()) {
        std::fprintf(stderr, "startup_bench: the title screen never showed\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("first complete screen, graphics query answered at once: median %.1f ms, best %.1f ms, worst %.1f ms (%zu runs)\n",
                times[times.size() / 2], times.front(), times.back(), times.size());
    return 0;
}
