// Eng::Tween: builders of tweens, sequences and shakes. Everything built here is owned
// and advanced by Eng::TweenManager (see TweenManager.h) and plays from the next TweenManager::Update.
//
//   Eng::Tween::To([&]{ return group.alpha; }, [&](float a){ group.alpha = a; }, 1.f, 0.3f)
//       ->SetEase(Eng::Ease::OutQuad)->SetId("fade")->OnComplete([]{ ... });
//   auto seq = Eng::Tween::Sequence();
//   seq->Append(moveIn)->AppendInterval(1)->AppendCallback([]{ ... })->Join(fadeOut);
#pragma once

#include <functional>

#include "engine/core/Math.h"
#include "engine/core/tween/Ease.h"
#include "engine/core/tween/Sequence.h"
#include "engine/core/tween/ShakeTweener.h"
#include "engine/core/tween/TweenId.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/core/tween/Tweener.h"
#include "engine/core/tween/ValueTweener.h"

namespace Eng {

class Tween {
public:
    // Tweens from the getter's value at start to `end` over `duration` seconds.
    static TweenPtr To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
    static TweenPtr To(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end, float duration);
    static TweenPtr To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration);
    static TweenPtr To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
    // Tweens `from` -> `to`, handing each value to `onValue` (no getter).
    static TweenPtr Virtual(float from, float to, float duration, std::function<void(float)> onValue);
    // Runs `fn` after `delay` seconds of game time (SetUpdate(true) for real time).
    static TweenPtr DelayedCall(float delay, std::function<void()> fn);
    // An empty sequence; build it before the next TweenManager::Update.
    static SequencePtr Sequence();

    // Shakes around the value the getter gives when the shake starts and ends on it.
    // vibrato: direction changes over the duration; randomness: largest deviation in
    // degrees from reversing direction; snapping: whole units; fadeOut: strength falls
    // linearly to 0. The path comes from Eng::Random, so a seeded run repeats it.
    static TweenPtr Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, float duration,
                          Vec3 strength, int vibrato = 10, float randomness = 90, bool snapping = false,
                          bool fadeOut = true);
    // The same strength on every axis.
    static TweenPtr Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, float duration,
                          float strength, int vibrato = 10, float randomness = 90, bool snapping = false,
                          bool fadeOut = true);
    // A shake drawn from a given stream.
    static TweenPtr Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, float duration,
                          const ShakeOptions& options, RandomStream& rng);
};

}  // namespace Eng
