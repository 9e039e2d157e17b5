// The configuration reader on any bytes: five entries or a RunFailure.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "records/Config.h"
#include "base/Failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const ProgramConfig config = ParseConfig(std::string(reinterpret_cast<const char*>(data), size));
        // NUL bytes are dropped and nothing after a Ctrl-Z is read.
        for (const std::string* entry : {&config.headerFilePath, &config.compilerCommand})
            if (entry->find('\0') != std::string::npos || entry->find('\x1A') != std::string::npos) std::abort();
    } catch (const RunFailure&) {
    }
    return 0;
}
