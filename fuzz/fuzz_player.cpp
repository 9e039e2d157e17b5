// The player on any bytes as a compiled display file, with keys for its
// waits and files to [link] and [display]: no crash, no hang (every loop
// ends at the read or send limit).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "board/Player.h"

namespace {

// A folder of display files that names in the input can reach: a, b, c, d.
std::string LinkFolder() {
    static const std::string folder = [] {
        char path[] = "/tmp/tallowmire-fuzz-XXXXXX";
        const std::string made = mkdtemp(path) ? path : ".";
        const struct {
            const char* name;
            const char* bytes;
        } files[] = {{"a.bbs", "\x16\x01\x0e" "A\x17\x4c" "b\r\n"}, {"b.mec", "[yellow]B[link]a\r\n"},
                     {"c.ans", "\x1b[31mC\x1b[2J"}, {"d.bbs", "\x0f\x53" "a\r\n"}};
        for (const auto& f : files) std::ofstream(made + "/" + f.name, std::ios::binary) << f.bytes;
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Console console;
    const std::string path = LinkFolder() + "/fuzz.bbs";
    const DisplayFile file = DisplayBytes(path, std::string(reinterpret_cast<const char*>(data), size), size % 7 == 0);
    BoardOptions options;
    options.keys = "yb|=n ";
    options.caller.now = 1766000000;
    options.root = LinkFolder();
    // Callers of every kind, chosen by the input's length.
    options.tty = size % 5 == 1;
    options.pipes = size % 3 == 0;
    options.hotKeys = size % 4 == 2;
    options.ibmCharacters = size % 6 != 5;
    options.length = size % 2 ? 25 : 8 + int(size % 193);
    options.width = size % 2 ? 80 : 20 + int(size % 113);
    options.readLimit = 4000;  // most random inputs loop to the limit: lower, so more are tried
    options.sendLimit = 16000;
    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    if (size % 11 == 3) options.trace = nowhere;  // the trace reads what each code read
    const PlayResult result = PlayDisplay(console, file, options);
    if (console.row < 1 || console.row > kRows || console.column < 1 || console.column > kColumns + 1) std::abort();
    (void)result;
    return 0;
}
