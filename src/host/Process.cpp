#include "host/Process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/Files.h"

#include <cerrno>
#include <fcntl.h>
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
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);  // a signal whose default is to go on (none of ours)
}

std::string ErrorCountLine(std::string_view text) {
    static constexpr std::string_view kStart = "*** ", kEnd = " errors in compile ***";
    for (size_t at = text.find(kStart); at != std::string_view::npos; at = text.find(kStart, at + 1)) {
        size_t digits = at + kStart.size();
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        if (digits > at + kStart.size() && text.substr(digits, kEnd.size()) == kEnd)
            return std::string(text.substr(at, digits + kEnd.size() - at));
    }
    return "";
}

int WriteStandardOutput(const char* program, std::string_view text) {
    std::fflush(stdout);
    if (WriteAll(STDOUT_FILENO, text.data(), text.size())) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(errno));
    return 1;
}
