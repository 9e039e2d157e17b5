// The ANSI converter on any bytes: the source it writes compiles without a
// message; no crash, no hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mecca/Compiler.h"
#include "convert/FromAnsi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ConvertedArt art = ConvertAnsi(std::string(reinterpret_cast<const char*>(data), size));
    MeccaRun run;
    const CompiledDisplay compiled = CompileMecca(run, {"fuzz.mec", InMemory(art.source)}, NoFiles);
    if (!compiled.messages.empty()) std::abort();
    return 0;
}
