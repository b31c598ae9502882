// Eng::Tweener: the timing shared by every tween and sequence: delay, duration, loops,
// ease, pause, kill/complete and the callbacks. Subclasses only say how an eased
// progress becomes a value (ValueTweener, ShakeTweener) or a timeline position (Sequence).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/tween/Ease.h"
#include "engine/core/tween/TweenId.h"

namespace Eng {

enum class LoopType {
    Restart,  // every loop plays from the start value to the end value
    Yoyo,     // odd loops play backwards
};

class Tweener;
class Sequence;
using TweenPtr = std::shared_ptr<Tweener>;
using SequencePtr = std::shared_ptr<Sequence>;

class Tweener : public std::enable_shared_from_this<Tweener> {
public:
    virtual ~Tweener() = default;
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    // Fluent setters; they return this tween. Timing setters take effect only before the
    // tween started (the first update after its delay).
    TweenPtr SetEase(Ease ease);
    // Unknown names are logged and leave the ease unchanged.
    TweenPtr SetEase(std::string_view easeName);
    TweenPtr SetEase(EaseFunction ease);
    // Seconds before the first loop starts (the start value is read when it ends).
    TweenPtr SetDelay(float seconds);
    // `loops` plays (-1 forever: such a tween never completes). Default 1.
    TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenPtr SetId(TweenId id);
    // true: advanced by unscaled time, so it runs on while the time scale is 0.
    TweenPtr SetUpdate(bool independentOfTimeScale);
    // Ties the tween to an object's life token: once it expires the tween is killed
    // (without completing) before its next update, so setters never reach a dead object.
    TweenPtr SetLink(std::weak_ptr<const void> life);
    // Once, when the tween starts after its delay.
    TweenPtr OnStart(std::function<void()> fn);
    // After every update that changed the value.
    TweenPtr OnUpdate(std::function<void()> fn);
    // After each finished loop.
    TweenPtr OnStepComplete(std::function<void()> fn);
    // Once, when the last loop ends (or Kill(true)).
    TweenPtr OnComplete(std::function<void()> fn);
    // Once, when the tween is killed or ends.
    TweenPtr OnKill(std::function<void()> fn);
    TweenPtr Pause();
    TweenPtr Play();

    // Ends the tween. complete=false leaves the values where they are; complete=true sets
    // the end values and runs OnComplete first (a sequence jumps to its end without running
    // the callbacks it skips, as usual for tween engines). OnKill runs in both cases. Safe
    // from inside any tween callback. Tweens inside a sequence are killed with the sequence.
    void Kill(bool complete = false);
    // Kill(true).
    void Complete() { Kill(true); }

    // Not killed (finished tweens are killed).
    bool IsActive() const { return !mKilled; }
    // Active, not paused and not finished.
    bool IsPlaying() const { return !mKilled && !mPaused && !mComplete; }
    bool IsComplete() const { return mComplete; }
    bool IsPaused() const { return mPaused; }
    bool IsNested() const { return mNested; }
    bool IsIndependentOfTimeScale() const { return mIndependent; }
    const TweenId& Id() const { return mId; }
    float Duration() const { return static_cast<float>(mDuration); }
    float Delay() const { return static_cast<float>(mDelay); }
    int Loops() const { return mLoops; }
    // Time played since the delay ended.
    float Elapsed() const { return static_cast<float>(mElapsed); }
    // Loops finished so far.
    int CompletedLoops() const;
    // Delay plus all loops; a negative value for infinite loops.
    double FullDuration() const { return mLoops < 0 ? -1.0 : mDelay + mDuration * mLoops; }

protected:
    explicit Tweener(double duration);

    // Reads the start value; called once, when the tween first starts.
    virtual void Startup() {}
    // Shows the state at eased progress `eased` (0 start, 1 end) of a loop.
    // `linear` is the uneased progress in the loop's playing direction.
    virtual void ApplyEased(float eased, double linear, bool fire) = 0;
    // Loop `loop` begins after the previous one ended (sequences rewind on Restart).
    virtual void OnLoopStart(int loop, bool fire) {}
    // The play position jumped back to an earlier loop (sequence rewinds).
    virtual void OnLoopRewind(bool fire) {}
    // Marks the tween (and a sequence's children) killed; no callbacks run here.
    virtual void MarkKilled() { mKilled = true; }
    // Drops the callbacks (and children) once the manager forgets the tween, to break
    // ownership cycles through captures.
    virtual void ReleaseCallbacks();

    // Moves to `elapsed` seconds after the delay: crosses loop ends, applies the value and
    // sets mComplete at the end of the last loop. Fires OnUpdate/OnStepComplete when `fire`.
    void GotoElapsed(double elapsed, bool fire);
    // Moves into a sequence's local time (delay included); used by Sequence.
    void SeqGoto(double local, bool fire);

    friend class Sequence;
    friend class TweenManager;

    // Manager step of a top-level tween by `dt` seconds.
    void Tick(double dt);
    void ApplyLoopPosition(int loop, double position, bool fire);
    // Sets the loop length and its inverse (the per-frame maths multiplies instead of dividing).
    void SetDurationValue(double seconds) {
        mDuration = seconds > 0 ? seconds : 0;
        mInverseDuration = mDuration > 0 ? 1.0 / mDuration : 0;
    }
    void JumpToEnd();

    // The callbacks, allocated only for tweens that set one, so the per-frame fields of
    // thousands of tweens stay small and close together.
    struct Callbacks {
        std::function<void()> onStart;         // see OnStart
        std::function<void()> onUpdate;        // see OnUpdate
        std::function<void()> onStepComplete;  // see OnStepComplete
        std::function<void()> onComplete;      // see OnComplete
        std::function<void()> onKill;          // see OnKill
    };
    using CallbackSlot = std::function<void()> Callbacks::*;
    Callbacks& MutableCallbacks();
    void Fire(CallbackSlot which) {
        if (mCallbacks && (mCallbacks.get()->*which)) (mCallbacks.get()->*which)();
    }

    // Per-frame state first, so one update touches as few cache lines as possible.
    EaseFunction mEase;                      // progress curve
    double mDuration;                        // seconds per loop
    double mInverseDuration;                 // 1 / mDuration, 0 for zero length (see SetDurationValue)
    double mDelay = 0;                       // seconds before the first loop
    double mDelayElapsed = 0;                // delay time consumed
    double mElapsed = 0;                     // time played since the delay ended
    int mLoops = 1;                          // plays; -1 forever
    int mCurLoop = 0;                        // loop the last applied position belongs to
    LoopType mLoopType = LoopType::Restart;  // how loops repeat
    bool mStarted = false;                   // Startup ran
    bool mComplete = false;                  // at the end of the last loop
    bool mKilled = false;                    // killed or finished; the manager drops it
    bool mPaused = false;                    // not advanced while set
    bool mIndependent = false;               // advanced by unscaled time
    bool mNested = false;                    // owned by a sequence, not by the manager
    bool mLinked = false;                    // mLink was set
    std::weak_ptr<const void> mLink;         // life token of the object the tween drives
    std::unique_ptr<Callbacks> mCallbacks;   // null until a callback is set
    TweenId mId;                             // id for TweenManager::Kill / IsTweening
};

}  // namespace Eng
