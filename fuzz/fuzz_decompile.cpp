// The decompiler on any bytes taken as a display file: the source it writes
// compiles back to the same bytes with no message, or the file is refused
// with a message; no crash, no hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mecca/Compiler.h"
#include "mecca/Decompiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string source;
    try {
        source = DecompileDisplay(bytes);
    } catch (const DecompileRefused& refused) {
        if (std::string(refused.what()).empty()) std::abort();
        return 0;
    }
    MeccaRun run;
    const CompiledDisplay back = CompileMecca(run, {"fuzz.mec", InMemory(source)}, NoFiles);
    if (back.bytes != bytes || !back.messages.empty()) std::abort();
    return 0;
}
