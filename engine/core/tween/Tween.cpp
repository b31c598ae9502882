// The builders: make the tween, register it with the manager.
#include "engine/core/tween/Tween.h"

#include <memory>

#include "engine/core/Random.h"

namespace Eng {

namespace {
// Shared by the four To overloads. The getter is stored, not called here, so the start value is
// read when the tween starts, after any delay set on the returned pointer.
template <class T>
TweenPtr MakeValue(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    auto t = std::make_shared<ValueTweener<T>>(std::move(get), std::move(set), end, duration);
    // The manager's list shares ownership, so a caller may drop the returned pointer and the tween
    // still plays.
    TweenManager::Add(t);
    return t;
}
}  // namespace

TweenPtr Tween::To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    return MakeValue<float>(std::move(get), std::move(set), end, duration);
}
TweenPtr Tween::To(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end, float duration) {
    return MakeValue<Vec2>(std::move(get), std::move(set), end, duration);
}
TweenPtr Tween::To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration) {
    return MakeValue<Vec3>(std::move(get), std::move(set), end, duration);
}
TweenPtr Tween::To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
    return MakeValue<Color>(std::move(get), std::move(set), end, duration);
}

TweenPtr Tween::Virtual(float from, float to, float duration, std::function<void(float)> onValue) {
    // With no getter to read, the start value has to come through From.
    auto t = std::make_shared<ValueTweener<float>>(nullptr, std::move(onValue), to, duration);
    t->From(from);
    TweenManager::Add(t);
    return t;
}

TweenPtr Tween::DelayedCall(float delay, std::function<void()> fn) {
    // The delay is this tween's duration, not its SetDelay, so `fn` runs as OnComplete: Kill(true)
    // runs it early, Kill(false) drops it.
    auto t = std::make_shared<ValueTweener<float>>(nullptr, nullptr, 0.0f, delay);
    t->OnComplete(std::move(fn));
    TweenManager::Add(t);
    return t;
}

SequencePtr Tween::Sequence() {
    // Inside this class plain Sequence names the builder method, so the type needs its namespace.
    auto s = std::make_shared<Eng::Sequence>();
    TweenManager::Add(s);
    return s;
}

TweenPtr Tween::Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, float duration,
                      const ShakeOptions& options, RandomStream& rng) {
    // The constructor draws the whole path and keeps no reference to `rng`, so the stream may be
    // destroyed once this returns.
    auto t = std::make_shared<ShakeTweener>(std::move(get), std::move(set), duration, options, rng);
    TweenManager::Add(t);
    return t;
}

TweenPtr Tween::Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, float duration, Vec3 strength,
                      int vibrato, float randomness, bool snapping, bool fadeOut) {
    RandomStream rng(Random::NextU64());  // one draw from the shared stream seeds the whole path
    // Filled by position, so the order must match the fields of ShakeOptions; the two bools would
    // swap silently.
    return Shake(std::move(get), std::move(set), duration,
                 ShakeOptions{strength, vibrato, randomness, snapping, fadeOut}, rng);
}

TweenPtr Tween::Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, float duration,
                      float strength, int vibrato, float randomness, bool snapping, bool fadeOut) {
    return Shake(std::move(get), std::move(set), duration, Vec3{strength, strength, strength}, vibrato,
                 randomness, snapping, fadeOut);
}

}  // namespace Eng
