#include "support/Pty.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
}

Pty::Pty(const std::string& command, int columns, int rows, int xPixels, int yPixels) {
    winsize size{};
    size.ws_row = (unsigned short)rows;
    size.ws_col = (unsigned short)columns;
    size.ws_xpixel = (unsigned short)xPixels;
    size.ws_ypixel = (unsigned short)yPixels;
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        if (!getenv("TERM") || !*getenv("TERM")) setenv("TERM", "xterm-256color", 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        _exit(127);
    }
}

Pty::~Pty() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
}

bool Pty::WaitFor(const std::string& text, double timeoutSeconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (seen.find(text) == std::string::npos) {
        const int left = int(std::chrono::duration<double, std::milli>(end - Clock::now()).count());
        if (left <= 0) return false;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) return false;
        char buffer[65536];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return seen.find(text) != std::string::npos;
        seen.append(buffer, size_t(n));
    }
    return true;
}

void Pty::Drain(double seconds) { WaitFor(std::string(1, '\0') + "\x01never\x02", seconds); }

void Pty::Write(const std::string& bytes) const {
    const ssize_t n = write(master, bytes.data(), bytes.size());
    (void)n;
}

int Pty::Wait(double timeoutSeconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        Drain(0.02);
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() > end) return -1;
    }
}

bool Pty::PastTitle() {
    if (!WaitFor("Continue")) return false;
    Write("x");
    Drain(0.2);
    Write("y");
    return WaitFor("Enter FULL");
}
