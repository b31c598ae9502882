// The standard easing curves and the name registry.
#include "engine/core/tween/Ease.h"

#include <cmath>
#include <map>
#include <mutex>

namespace Eng {

namespace {

// Holds the easing formulas and offers them in two ways: by enum value through the constant
// BUILTIN table, and by name through a registry first filled from that table. Get reads the table
// without a lock, while the functions that work by name hold the registry mutex. Replacing a
// built-in name with Register therefore changes what Find returns, but not what Get or Evaluate
// use.
constexpr float BACK = 1.70158f;  // overshoot of the Back curves (about 10 %)
constexpr float BACK_IO = BACK * 1.525f;
constexpr float HALF_PI = 1.57079632679f;

float Linear(float t) {
    return t;
}
float InQuad(float t) {
    return t * t;
}
float OutQuad(float t) {
    return t * (2 - t);
}
// Both halves give 0.5 at t = 0.5, so the curve has no jump there.
float InOutQuad(float t) {
    return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
}
float InCubic(float t) {
    return t * t * t;
}
float OutCubic(float t) {
    const float u = t - 1;
    return u * u * u + 1;
}
float InOutCubic(float t) {
    return t < 0.5f ? 4 * t * t * t : 1 + 4 * (t - 1) * (t - 1) * (t - 1);
}
float InQuart(float t) {
    return t * t * t * t;
}
float OutQuart(float t) {
    const float u = t - 1;
    return 1 - u * u * u * u;
}
float InOutQuart(float t) {
    const float u = t - 1;
    return t < 0.5f ? 8 * t * t * t * t : 1 - 8 * u * u * u * u;
}
float InSine(float t) {
    return 1 - std::cos(t * HALF_PI);
}
float OutSine(float t) {
    return std::sin(t * HALF_PI);
}
float InOutSine(float t) {
    return -0.5f * (std::cos(2 * HALF_PI * t) - 1);
}
float InExpo(float t) {
    // The guard makes the start exactly 0; the formula alone would give 2^-10, about 0.001.
    return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
}
float OutExpo(float t) {
    return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
}
float InOutExpo(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
}
// Negative while t is below BACK / (BACK + 1), about 0.63, so the value first moves away from its
// target.
float InBack(float t) {
    return t * t * ((BACK + 1) * t - BACK);
}
float OutBack(float t) {
    const float u = t - 1;
    return 1 + u * u * ((BACK + 1) * u + BACK);
}
float InOutBack(float t) {
    if (t < 0.5f) return 0.5f * (4 * t * t * ((BACK_IO + 1) * 2 * t - BACK_IO));
    // Runs from -1 to 0 over the second half; at -1 the result is 0.5, which meets the first half.
    const float u = 2 * t - 2;
    return 0.5f * (u * u * ((BACK_IO + 1) * u + BACK_IO) + 2);
}
// Four parabolas of equal steepness, where each later branch shifts t to its own low point and
// adds the height there. For t = 0.5 the second branch applies: t becomes about -0.045 and the
// result is 0.015625 + 0.75 = 0.765625.
float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
// OutBounce mirrored in both time and value, so the small bounces come first.
float InBounce(float t) {
    return 1 - OutBounce(1 - t);
}
float InOutBounce(float t) {
    return t < 0.5f ? 0.5f * InBounce(2 * t) : 0.5f * OutBounce(2 * t - 1) + 0.5f;
}

struct Entry {
    const char* name;  // registry name
    EaseFunction fn;   // curve
};

// Indexed by the Ease enum.
constexpr Entry BUILTIN[] = {
    {"Linear", Linear},           {"InQuad", InQuad},     {"OutQuad", OutQuad},
    {"InOutQuad", InOutQuad},     {"InCubic", InCubic},   {"OutCubic", OutCubic},
    {"InOutCubic", InOutCubic},   {"InQuart", InQuart},   {"OutQuart", OutQuart},
    {"InOutQuart", InOutQuart},   {"InSine", InSine},     {"OutSine", OutSine},
    {"InOutSine", InOutSine},     {"InExpo", InExpo},     {"OutExpo", OutExpo},
    {"InOutExpo", InOutExpo},     {"InBack", InBack},     {"OutBack", OutBack},
    {"InOutBack", InOutBack},     {"InBounce", InBounce}, {"OutBounce", OutBounce},
    {"InOutBounce", InOutBounce},
};

struct Registry {
    std::mutex mutex;                                         // guards byName
    // std::less<> lets Find search with a string_view without building a std::string.
    std::map<std::string, EaseFunction, std::less<>> byName;  // every named curve
    Registry() {
        for (const Entry& e : BUILTIN) byName.emplace(e.name, e.fn);
    }
};

// Created on first use and never deleted, so lookups made during static destruction still find a
// live registry.
Registry& R() {
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

EaseFunction Eases::Get(Ease ease) {
    const auto i = static_cast<size_t>(ease);
    // An out-of-range value falls back to Linear, so the result is never null and Evaluate can
    // call it directly.
    return i < std::size(BUILTIN) ? BUILTIN[i].fn : Linear;
}

EaseFunction Eases::Find(std::string_view name) {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    const auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

void Eases::Register(std::string name, EaseFunction fn) {
    // Keeps null out of the map, so a nullptr from Find means only that the name is unknown.
    if (!fn) return;
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    r.byName[std::move(name)] = fn;
}

// Returns copies made under the lock, in the map's sorted order rather than enum order.
std::vector<std::string> Eases::Names() {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, fn] : r.byName) names.push_back(name);
    return names;
}

}  // namespace Eng
