// Shake paths: the direction turns round by 180 degrees plus up to `randomness` each shake.
#include "engine/core/tween/ShakeTweener.h"

#include <algorithm>
#include <cmath>

namespace Eng {

ShakeTweener::ShakeTweener(std::function<Vec3()> get, std::function<void(Vec3)> set, double duration,
                           const ShakeOptions& o, RandomStream& rng)
    : Tweener(duration), mGet(std::move(get)), mSet(std::move(set)), mSnapping(o.snapping) {
    mEase = Eases::Get(Ease::Linear);  // the waypoints carry the motion; time runs evenly
    // `vibrato` turns need one waypoint more: the last shake comes back to the start.
    const int count = std::max(1, o.vibrato) + 1;
    const float randomness = std::clamp(o.randomness, 0.0f, 180.0f);
    mWaypoints.resize(count);
    float angle = rng.Range(0.0f, 360.0f);           // direction in the x/y plane
    float side = rng.Range(0, 1) == 0 ? -1.f : 1.f;  // side of the z axis
    for (int i = 0; i < count - 1; ++i) {
        float turn = 0;  // deviation from an exact reversal
        if (i > 0) {
            turn = rng.Range(-randomness, randomness);
            angle += 180.0f + turn;
            side = -side;
        }
        // Shake i ends at (i+1)/count of the duration; fading scales it by the time left.
        const float fade = o.fadeOut ? 1.0f - static_cast<float>(i + 1) / count : 1.0f;
        const float rad = angle * DEG2RAD;
        // z has no plane to turn in: it swings to the other side each shake, shortened by
        // the same deviation the x/y direction took.
        const float zReach = side * std::fabs(std::cos(turn * DEG2RAD));
        mWaypoints[i] =
            Vec3{o.strength.x * std::cos(rad), o.strength.y * std::sin(rad), o.strength.z * zReach} * fade;
    }
    mWaypoints[count - 1] = Vec3{};  // always come back to the start value
}

void ShakeTweener::Startup() {
    if (mGet) mStart = mGet();
}

void ShakeTweener::ApplyEased(float eased, double, bool) {
    const int count = static_cast<int>(mWaypoints.size());
    const float t = std::clamp(eased, 0.0f, 1.0f) * count;
    const int segment = std::min(static_cast<int>(t), count - 1);
    const float within = std::min(t - segment, 1.0f);
    const Vec3 from = segment == 0 ? Vec3{} : mWaypoints[segment - 1];
    Vec3 v = mStart + Vec3::Lerp(from, mWaypoints[segment], within);
    if (mSnapping) v = Vec3{std::round(v.x), std::round(v.y), std::round(v.z)};
    if (mSet) mSet(v);
}

void ShakeTweener::ReleaseCallbacks() {
    Tweener::ReleaseCallbacks();
    mGet = nullptr;
    mSet = nullptr;
}

}  // namespace Eng
