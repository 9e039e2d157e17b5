// The player on any bytes as a compiled display file, with keys for its
// waits: no crash, no hang (every loop ends at the read or send limit).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/Player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Console console;
    const DisplayFile file{"fuzz.bbs", "fuzz.bbs", std::string(reinterpret_cast<const char*>(data), size), size % 7 == 0, {}};
    BoardOptions options;
    options.keys = "yb|=n ";
    options.caller.now = 1766000000;
    const PlayResult result = PlayDisplay(console, file, options);
    if (console.row < 1 || console.row > kRows || console.column < 1 || console.column > kColumns + 1) std::abort();
    (void)result;
    return 0;
}
