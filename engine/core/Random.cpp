// The shared random stream, lazily seeded from QEL_SEED (a number, or any text, hashed).
#include "engine/core/Random.h"

#include <cstdlib>
#include <mutex>
#include <random>
#include <string_view>

namespace Eng {

namespace {

bool SeedFromEnvText(uint64_t& seed) {
    const char* v = std::getenv("QEL_SEED");
    if (!v || !*v) return false;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    if (end && *end == '\0') {
        seed = n;
        return true;
    }
    uint64_t h = 1469598103934665603ull;  // FNV-1a of a non-numeric seed text
    for (const char* p = v; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    seed = h;
    return true;
}

uint64_t SeedFromEnv() {
    uint64_t seed;
    if (SeedFromEnvText(seed)) return seed;
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}

struct Shared {
    std::mutex mutex;  // guards the stream
    uint64_t seed;     // seed of the stream
    RandomStream rng;  // the stream
    Shared() : seed(SeedFromEnv()), rng(seed) {}
};

Shared& S() {
    static Shared* s = new Shared();  // leaked: usable from worker threads during exit
    return *s;
}

}  // namespace

void Random::Seed(uint64_t seed) {
    Shared& s = S();
    std::lock_guard lock(s.mutex);
    s.seed = seed;
    s.rng.Seed(seed);
}

int Random::Range(int min, int max) {
    Shared& s = S();
    std::lock_guard lock(s.mutex);
    return s.rng.Range(min, max);
}

float Random::Range(float min, float max) {
    Shared& s = S();
    std::lock_guard lock(s.mutex);
    return s.rng.Range(min, max);
}

float Random::Value() {
    Shared& s = S();
    std::lock_guard lock(s.mutex);
    return s.rng.Value();
}

uint64_t Random::NextU64() {
    Shared& s = S();
    std::lock_guard lock(s.mutex);
    return s.rng.NextU64();
}

bool Random::ReseedFromEnvironment() {
    uint64_t seed;
    if (!SeedFromEnvText(seed)) return false;
    Seed(seed);
    return true;
}

uint64_t Random::CurrentSeed() {
    Shared& s = S();
    std::lock_guard lock(s.mutex);
    return s.seed;
}

}  // namespace Eng
