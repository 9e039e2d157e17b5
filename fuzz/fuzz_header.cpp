// The header copy on any bytes, through real file descriptors.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "bulletin/BulletinFile.h"

namespace {

std::string Contents(int fd) {
    std::string bytes;
    lseek(fd, 0, SEEK_SET);
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
    return bytes;
}

// The line-reader rules, one byte at a time: the copy must match this.
std::string Reference(const std::string& text) {
    std::string out, line;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\x1A') break;
        if (ch == '\0') continue;
        if (ch == '\r' && !(!line.empty() && line.back() == '\n')) {
            out += line + "\r\n";
            line.clear();
            open = false;
            size_t next = i + 1;
            while (next < text.size() && text[next] == '\0') ++next;
            if (next < text.size() && text[next] == '\n') i = next;
            continue;
        }
        line += ch;
        open = true;
    }
    if (open) out += line + "\r\n";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int in = memfd_create("header", 0), out = memfd_create("bulletin", 0);
    if (write(in, data, size) != ssize_t(size)) std::abort();
    lseek(in, 0, SEEK_SET);
    CopyHeader(in, out, "bulletin");
    const std::string copy = Contents(out);
    close(in);
    close(out);
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\x1A'));
    bool anyData = false;
    for (char ch : text) anyData = anyData || ch != '\0';
    // Nothing of NUL or Ctrl-Z survives, every line ends in CR LF, and only an
    // input without data gives an empty copy.
    if (copy.find('\0') != std::string::npos || copy.find('\x1A') != std::string::npos) std::abort();
    if (anyData != !copy.empty()) std::abort();
    if (copy != Reference(std::string(reinterpret_cast<const char*>(data), size))) std::abort();
    if (!copy.empty() && copy.substr(copy.size() - 2) != "\r\n") std::abort();
    return 0;
}
