// Eng::ShakeTweener: shakes a Vec3 (a position, or Euler rotation in degrees) around the
// value it had when the shake started, through precomputed waypoints, and ends on it.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/RandomStream.h"
#include "engine/core/tween/Tweener.h"

namespace Eng {

struct ShakeOptions {
    Vec3 strength{1, 1, 1};  // largest offset per axis
    int vibrato = 10;        // direction changes over the whole duration (at least 1)
    float randomness = 90;   // largest deviation, in degrees, from reversing direction each shake
    bool snapping = false;   // round the shaken value to whole units
    bool fadeOut = true;     // strength falls linearly to 0 over the duration
};

class ShakeTweener final : public Tweener {
public:
    // Waypoints are drawn from `rng` now, so the same seed gives the same path.
    ShakeTweener(std::function<Vec3()> get, std::function<void(Vec3)> set, double duration,
                 const ShakeOptions& options, RandomStream& rng);

    // Offsets from the start value at the end of each shake (the last one is zero).
    const std::vector<Vec3>& Waypoints() const { return mWaypoints; }

protected:
    void Startup() override;
    void ApplyEased(float eased, double, bool) override;
    void ReleaseCallbacks() override;

private:
    std::function<Vec3()> mGet;      // reads the value to shake around
    std::function<void(Vec3)> mSet;  // writes the shaken value
    std::vector<Vec3> mWaypoints;    // offset at the end of each shake
    Vec3 mStart;                     // value when the shake started
    bool mSnapping;                  // round to whole units
};

}  // namespace Eng
