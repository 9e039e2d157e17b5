/*
 * Looks after the standard descriptors, the messages written to them and death by signal. Output
 * text goes through WriteAll straight to the descriptor, while messages go through stderr, wrapped
 * only where a terminal gives a usable width.
 */
#include "host/Process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/Files.h"
#include "base/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one: the lower ones are open by now.
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) < 0) return;
    }
}

void DieOf(int sig) {
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    // A signal is normally blocked while its handler runs; without this, raise would leave it
    // pending and _exit would end the program instead.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);  // a signal whose default is to go on (none of ours)
}

std::string ErrorCountLine(std::string_view text) {
    static constexpr std::string_view kStart = "*** ", kEnd = " errors in compile ***";
    // The search resumes one character on, so in "*** *** 12 errors in compile ***" the first
    // stars fail for want of digits and the second match.
    for (size_t at = text.find(kStart); at != std::string_view::npos; at = text.find(kStart, at + 1)) {
        size_t digits = at + kStart.size();
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        if (digits > at + kStart.size() && text.substr(digits, kEnd.size()) == kEnd)
            return std::string(text.substr(at, digits + kEnd.size() - at));
    }
    return "";
}

int WriteStandardOutput(const char* program, std::string_view text) {
    // Buffered output goes first, or it would land after text that bypasses the buffer.
    std::fflush(stdout);
    if (WriteAll(STDOUT_FILENO, text.data(), text.size())) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(errno));
    return 1;
}

namespace {

// "NAME: FILE:LINE: ..." or "FILE:LINE: ...": a line editors parse.
bool IsFileLineMessage(const std::string& line) {
    for (size_t colon = line.find(':'); colon != std::string::npos; colon = line.find(':', colon + 1)) {
        size_t at = colon + 1;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
        if (at > colon + 1 && at < line.size() && line[at] == ':') return true;
        // In "prog: a.c:12: bad" no space precedes the first colon, so the search goes on and
        // finds ":12:". In "cannot open: a.c:12: bad" one does, so it is prose and may be wrapped.
        if (line.compare(colon, 2, ": ") == 0 && line.find(' ') < colon) return false;
    }
    return false;
}

}  // namespace

void SayToSysop(const std::string& line) {
    winsize size{};
    if (!isatty(STDERR_FILENO) || ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 20 ||
        IsFileLineMessage(line)) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }
    for (const std::string& part : WrapAtWords(line, size.ws_col, false)) std::fprintf(stderr, "%s\n", part.c_str());
}
