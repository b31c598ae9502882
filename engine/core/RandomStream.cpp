// xoshiro256** with splitmix64 seeding; ranges without modulo bias.
#include "engine/core/RandomStream.h"

#include <utility>

namespace Eng {

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// k must stay within 1 to 63, since shifting by 64 is undefined.
uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

void RandomStream::Seed(uint64_t seed) {
    uint64_t x = seed;
    // Each call advances x, so the four words mix four different inputs one-to-one; at most one
    // can be zero, and the state never sticks at all zeros.
    for (uint64_t& s : mState) s = SplitMix(x);
}

uint64_t RandomStream::NextU64() {
    const uint64_t result = Rotl(mState[1] * 5, 7) * 9;
    // Taken before mState[1] changes below.
    const uint64_t t = mState[1] << 17;
    mState[2] ^= mState[0];
    mState[3] ^= mState[1];
    mState[1] ^= mState[2];
    mState[0] ^= mState[3];
    mState[2] ^= t;
    mState[3] = Rotl(mState[3], 45);
    return result;
}

int RandomStream::Range(int min, int max) {
    if (min > max) std::swap(min, max);
    // Widening first keeps the full int range from overflowing.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;  // <= 2^32
    // Rejection sampling keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    // For a span of 6, limit is 2^64 - 4, a multiple of 6, so only the top four values are
    // redrawn.
    uint64_t r;
    do r = NextU64();
    while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float RandomStream::Value() {
    // 24 random bits over 2^24 - 1 so both 0 and 1 can come out.
    return static_cast<float>(NextU64() >> 40) / static_cast<float>((1u << 24) - 1);
}

float RandomStream::Range(float min, float max) {
    if (min > max) std::swap(min, max);
    const float v = min + (max - min) * Value();
    // Rounding in the sum can land just above max.
    return v > max ? max : v;
}

}  // namespace Eng
