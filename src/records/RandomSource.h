// The dissolve's random source: all the title screen needs of the run.
#pragma once
#include <cstdint>

// The 24-bit seed of the dissolve's random source.
struct RandomSource {
    uint32_t seed = 0x5A17C3;
};
