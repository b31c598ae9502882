// Eng::Sequence: a timeline of tweens, intervals and callbacks played as one tween.
// Tweens added to a sequence leave the manager and are driven by the sequence only.
// Callbacks run when the play position reaches them, each once and in order even when
// one frame jumps over several.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/tween/Tweener.h"

namespace Eng {

class Sequence final : public Tweener {
public:
    Sequence();

    // At the current end of the sequence.
    SequencePtr Append(TweenPtr tween);
    // At the position of the item added last: a tween's start, a callback's position, or
    // the start of an interval.
    SequencePtr Join(TweenPtr tween);
    // At `at` seconds; the sequence grows if the tween ends later than it.
    SequencePtr Insert(float at, TweenPtr tween);
    // Extends the sequence by `seconds` of nothing.
    SequencePtr AppendInterval(float seconds);
    SequencePtr AppendCallback(std::function<void()> fn);
    SequencePtr InsertCallback(float at, std::function<void()> fn);

    // The setters of Tweener, returning the sequence so building can go on.
    SequencePtr SetEase(Ease ease) { return Self(Tweener::SetEase(ease)); }
    SequencePtr SetEase(std::string_view easeName) { return Self(Tweener::SetEase(easeName)); }
    SequencePtr SetEase(EaseFunction ease) { return Self(Tweener::SetEase(ease)); }
    SequencePtr SetDelay(float seconds) { return Self(Tweener::SetDelay(seconds)); }
    SequencePtr SetLoops(int loops, LoopType type = LoopType::Restart) {
        return Self(Tweener::SetLoops(loops, type));
    }
    SequencePtr SetId(TweenId id) { return Self(Tweener::SetId(std::move(id))); }
    SequencePtr SetUpdate(bool independent) { return Self(Tweener::SetUpdate(independent)); }
    SequencePtr SetLink(std::weak_ptr<const void> life) { return Self(Tweener::SetLink(std::move(life))); }
    SequencePtr OnStart(std::function<void()> fn) { return Self(Tweener::OnStart(std::move(fn))); }
    SequencePtr OnUpdate(std::function<void()> fn) { return Self(Tweener::OnUpdate(std::move(fn))); }
    SequencePtr OnStepComplete(std::function<void()> fn) {
        return Self(Tweener::OnStepComplete(std::move(fn)));
    }
    SequencePtr OnComplete(std::function<void()> fn) { return Self(Tweener::OnComplete(std::move(fn))); }
    SequencePtr OnKill(std::function<void()> fn) { return Self(Tweener::OnKill(std::move(fn))); }
    SequencePtr Pause() { return Self(Tweener::Pause()); }
    SequencePtr Play() { return Self(Tweener::Play()); }

protected:
    void ApplyEased(float eased, double linear, bool fire) override;
    void OnLoopStart(int loop, bool fire) override;
    void OnLoopRewind(bool fire) override;
    void ReleaseCallbacks() override;
    void MarkKilled() override;

private:
    struct Item {
        double at;                       // start on the timeline, seconds
        double span;                     // the tween's delay + loops, 0 for callbacks
        TweenPtr tween;                  // the tween, or null for a callback
        std::function<void()> callback;  // the callback, when tween is null
    };

    static SequencePtr Self(const TweenPtr& p) { return std::static_pointer_cast<Sequence>(p); }
    bool CanAdd(const char* what) const;
    void AddItem(Item item);
    SequencePtr AddTween(double at, TweenPtr tween);
    // Moves the play position to `target`, touching every item between (in timeline
    // order forwards, reverse order backwards).
    void MoveTimeline(double target, bool fire);

    std::vector<Item> mItems;  // ordered by start, then by the order they were added
    double mLastAt = 0;        // position of the item added last (for Join)
    double mPosition = -1;     // play position; -1 before the start of a loop
};

}  // namespace Eng
