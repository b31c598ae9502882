// Easing curves for tweens, registered by name so content and code can name them
// ("OutQuad") and new curves can be added at start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Eng {

// Maps the linear progress t in [0,1] to eased progress (0 -> 0, 1 -> 1; may overshoot).
using EaseFunction = float (*)(float t);

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

class Eases {
public:
    static EaseFunction Get(Ease ease);
    // The curve registered under `name` (the enum names above and any added), or nullptr.
    static EaseFunction Find(std::string_view name);
    // Adds or replaces a named curve.
    static void Register(std::string name, EaseFunction fn);
    static float Evaluate(Ease ease, float t) { return Get(ease)(t); }
    static std::vector<std::string> Names();
};

}  // namespace Eng
