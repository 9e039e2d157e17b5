// TextToNumber on any text: a finite number or an overflow failure.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Failure.h"
#include "base/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const double value = TextToNumber(std::string(reinterpret_cast<const char*>(data), size));
        if (!std::isfinite(value)) std::abort();
        RoundToWhole(value);
    } catch (const RunFailure&) {
    }
    return 0;
}
