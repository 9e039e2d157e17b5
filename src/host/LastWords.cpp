/*
 * Keeps the last words in static storage, in two slots, so that a signal handler finds a complete
 * set. The setter fills the idle slot and then switches current to it. Both ways of carrying the
 * words out read current and reset it before they act, so that a signal arriving during the work
 * finds nothing left to do.
 */
#include "host/LastWords.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t kPathLimit = 4096;
constexpr size_t kLineLimit = 3 * 4096;

struct Words {
    char removePath[kPathLimit];
    char line[kLineLimit];
};

// Two slots: one is filled while a signal handler may still read the other.
Words slots[2];
volatile sig_atomic_t current = -1;

void Copy(char* to, size_t size, const std::string& from) {
    // Longer text is cut to size - 1 bytes, which leaves room for the NUL.
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

}  // namespace

void SetLastWords(const std::string& removePath, const std::string& line) {
    const int next = current == 0 ? 1 : 0;
    Copy(slots[next].removePath, kPathLimit, removePath);
    Copy(slots[next].line, kLineLimit, line);
    // Switched last: until then a handler still sees the former slot whole.
    current = next;
}

void ClearLastWords() { current = -1; }

void TakeLastWords(std::vector<std::string>& report) {
    const int now = current;
    current = -1;
    if (now < 0) return;
    const Words& words = slots[now];
    if (words.removePath[0]) unlink(words.removePath);
    if (words.line[0]) report.push_back(words.line);
}

void SayLastWords() {
    const int now = current;
    current = -1;
    if (now < 0) return;
    const Words& words = slots[now];
    if (words.removePath[0]) unlink(words.removePath);
    if (!words.line[0]) return;
    for (size_t done = 0, size = std::strlen(words.line); done < size;) {
        const ssize_t n = write(STDERR_FILENO, words.line + done, size - done);
        // An error ends the attempt, as the program is ending anyway.
        if (n <= 0) return;
        done += size_t(n);
    }
    ssize_t ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
}
