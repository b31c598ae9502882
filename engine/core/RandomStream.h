// Eng::RandomStream: one independent, seedable stream of random numbers (xoshiro256**, seeded
// through splitmix64). The same seed gives the same sequence on every machine.
#pragma once

#include <cstdint>

namespace Eng {

class RandomStream {
public:
    explicit RandomStream(uint64_t seed = 0) { Seed(seed); }

    void Seed(uint64_t seed);
    // 64 uniformly distributed bits.
    uint64_t NextU64();
    // A uniform integer in [min, max], both ends included (the ends may come in any order).
    int Range(int min, int max);
    // A uniform float in [min, max] (the ends may come in any order).
    float Range(float min, float max);
    // A uniform float in [0, 1], both ends included.
    float Value();

private:
    uint64_t mState[4];  // xoshiro256** state
};

}  // namespace Eng
