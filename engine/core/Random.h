// Eng::Random: the process-wide random source. All game randomness goes through it so a
// run can be repeated: it is seeded from QEL_SEED when that is set, else from the OS.
// Safe to call from any thread.
#pragma once

#include <cstdint>

#include "engine/core/RandomStream.h"

namespace Eng {

class Random {
public:
    static void Seed(uint64_t seed);
    // A uniform integer in [min, max], both ends included.
    static int Range(int min, int max);
    // A uniform float in [min, max].
    static float Range(float min, float max);
    // A uniform float in [0, 1].
    static float Value();
    // 64 random bits (for seeding an independent RandomStream).
    static uint64_t NextU64();
    // Seeds again from QEL_SEED; false (seed unchanged) when it is not set.
    static bool ReseedFromEnvironment();
    // The seed in use (from QEL_SEED, Seed() or the OS).
    static uint64_t CurrentSeed();
};

}  // namespace Eng
