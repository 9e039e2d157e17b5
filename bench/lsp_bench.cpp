// The language server on a 100 KB source changed 1,000 times, one character
// at a time as a sysop types: the time from each change to its diagnostics.
// Usage: lsp_bench PATH/TO/tallowmire-mecca
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The parent's ends of the two pipes: Send writes requests to one and WaitFor reads replies from
// the other, so main sets both before the first message.
int to = -1, from = -1;
// Bytes read but not yet taken as messages; what follows a matched message stays here for the next
// WaitFor.
std::string seen;

void Send(const std::string& body) {
    const std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // A pipe may take only part of a long message, so the rest is sent from where the last write
    // stopped.
    for (size_t done = 0; done < framed.size();) {
        const ssize_t n = write(to, framed.data() + done, framed.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

// Reads messages until one holds text.
void WaitFor(const std::string& text) {
    for (;;) {
        for (size_t end; (end = seen.find("\r\n\r\n")) != std::string::npos;) {
            // The length starts after the 16 characters of "Content-Length: ". With
            // "Content-Length: 52", end is 18, the body starts at 22 and 74 bytes are erased.
            const size_t length = std::stoul(seen.substr(16, end - 16));
            // A body still incomplete leaves its header in place, to be parsed again after the
            // next read.
            if (seen.size() < end + 4 + length) break;
            const std::string body = seen.substr(end + 4, length);
            seen.erase(0, end + 4 + length);
            if (body.find(text) != std::string::npos) return;
        }
        char buffer[65536];
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n <= 0) return;
        seen.append(buffer, size_t(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lsp_bench PATH/TO/tallowmire-mecca\n");
        return 2;
    }
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        for (const int fd : {in[0], in[1], out[0], out[1]}) close(fd);  // its input ends when ours is closed
        // its notes go to standard error, as in an editor
        execl(argv[1], argv[1], "--lsp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    // With this copy open, read would never report the end of the server's output.
    close(out[1]);
    to = in[1];
    from = out[0];
    std::string text;
    // The line breaks are JSON escapes, four characters each here. About 1,425 lines result, so
    // each of the 1,000 changes finds its own line.
    for (int line = 0; text.size() < 100 * 1000; ++line)
        text += "[yellow]Line " + std::to_string(line) + " of the bulletin, [user]: [lightgreen]all is well.\\r\\n";
    Send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    WaitFor("capabilities");
    Send(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///tmp/bench.mec","version":1,"text":")" + text + R"("}}})");
    // Taken before timing starts, or the first change would be matched with the opening's
    // diagnostics.
    WaitFor("publishDiagnostics");
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) {
        const std::string change = R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///tmp/bench.mec","version":)" +
                                   std::to_string(i + 2) + R"(},"contentChanges":[{"range":{"start":{"line":)" + std::to_string(i) +
                                   R"(,"character":9},"end":{"line":)" + std::to_string(i) + R"(,"character":9}},"text":"x"}]}})";
        const auto start = std::chrono::steady_clock::now();
        Send(change);
        WaitFor("publishDiagnostics");
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Closing comes before waiting, since the end of its input is the only sign to stop the server
    // gets.
    close(to);
    waitpid(pid, nullptr, 0);
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times) sum += t;
    std::printf("100 KB source, 1000 changes: diagnostics after %.2f ms on average, %.2f ms median, %.2f ms at most\n",
                sum / double(times.size()), times[times.size() / 2], times.back());
    return 0;
}
