// Eng::ValueTweener<T>: tweens one value (float, Vec2, Vec3, Color) from the value its
// getter gives when the tween starts to an end value, through its setter.
#pragma once

#include <functional>
#include <utility>

#include "engine/core/Math.h"
#include "engine/core/tween/Tweener.h"

namespace Eng {

namespace detail {
inline float LerpValue(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vec2 LerpValue(Vec2 a, Vec2 b, float t) {
    return Vec2::Lerp(a, b, t);
}
inline Vec3 LerpValue(Vec3 a, Vec3 b, float t) {
    return Vec3::Lerp(a, b, t);
}
inline Color LerpValue(Color a, Color b, float t) {
    return Color::Lerp(a, b, t);
}
}  // namespace detail

template <class T>
class ValueTweener final : public Tweener {
public:
    ValueTweener(std::function<T()> get, std::function<void(T)> set, T end, double duration)
        : Tweener(duration), mSet(std::move(set)), mEnd(end), mGet(std::move(get)) {}

    // Starts from `from` instead of the getter's value.
    std::shared_ptr<ValueTweener> From(T from) {
        mFrom = from;
        mHasFrom = true;
        return std::static_pointer_cast<ValueTweener>(shared_from_this());
    }
    const T& StartValue() const { return mStart; }
    const T& EndValue() const { return mEnd; }

protected:
    void Startup() override {
        if (mHasFrom)
            mStart = mFrom;
        else if (mGet)
            mStart = mGet();
    }
    void ApplyEased(float eased, double, bool) override {
        if (mSet) mSet(detail::LerpValue(mStart, mEnd, eased));
    }
    void ReleaseCallbacks() override {
        Tweener::ReleaseCallbacks();
        mGet = nullptr;
        mSet = nullptr;
    }

private:
    // Written every update, so next to the base's per-frame state.
    std::function<void(T)> mSet;  // writes every update
    T mStart{};                   // value when the tween started
    T mEnd{};                     // value at the end
    std::function<T()> mGet;      // reads the current value at start
    T mFrom{};                    // explicit start (From)
    bool mHasFrom = false;        // From was given
};

}  // namespace Eng
