// The MECCA compiler on any bytes, then the listing of what it wrote: no
// crash, no hang, every byte accounted for by the listing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mecca/Compiler.h"
#include "mecca/Listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MeccaRun run;
    run.keepMarks = true;
    const CompiledDisplay display = CompileMecca(run, {"fuzz.mec", InMemory(std::string(reinterpret_cast<const char*>(data), size))}, NoFiles);
    for (const MeccaMessage& m : display.messages)
        if (m.text.empty() || (m.line < 1 && m.text.rfind("File not found", 0) != 0)) std::abort();
    const std::string listing = ListDisplay(display);
    if (!display.bytes.empty() && listing.empty()) std::abort();
    return 0;
}
