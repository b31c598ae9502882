// Tween timing: delay, loop crossing, easing, completion and the kill path.
#include "engine/core/tween/Tweener.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/tween/TweenManager.h"

namespace Eng {

namespace {
// Float steps (1/60 s as float) summed over a tween's length fall a hair short of the
// exact end; a step this close to the end counts as reaching it.
constexpr double END_EPSILON = 1e-6;
}  // namespace

Tweener::Tweener(double duration)
    : mEase(Eases::Get(TweenManager::DefaultEase())), mDuration(0), mInverseDuration(0) {
    // NaN or infinity becomes 0 here and SetDurationValue turns negatives into 0, so later maths
    // sees a finite length.
    SetDurationValue(std::isfinite(duration) ? duration : 0);
}

TweenPtr Tweener::SetEase(Ease ease) {
    mEase = Eases::Get(ease);
    // The fluent setters need a shared_ptr to own the tween already; called from a constructor,
    // shared_from_this throws.
    return shared_from_this();
}

TweenPtr Tweener::SetEase(std::string_view easeName) {
    if (EaseFunction fn = Eases::Find(easeName))
        mEase = fn;
    else
        Log::Warn("tween: unknown ease \"" + std::string(easeName) + "\"");
    return shared_from_this();
}

TweenPtr Tweener::SetEase(EaseFunction ease) {
    if (ease) mEase = ease;
    return shared_from_this();
}

TweenPtr Tweener::SetDelay(float seconds) {
    mDelay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    return shared_from_this();
}

TweenPtr Tweener::SetLoops(int loops, LoopType type) {
    // Any negative count becomes -1 and 0 becomes 1, so a finite tween has at least one loop and
    // mLoops - 1 is a valid index.
    mLoops = loops < 0 ? -1 : std::max(loops, 1);
    mLoopType = type;
    return shared_from_this();
}

TweenPtr Tweener::SetId(TweenId id) {
    mId = std::move(id);
    return shared_from_this();
}

TweenPtr Tweener::SetUpdate(bool independentOfTimeScale) {
    mIndependent = independentOfTimeScale;
    return shared_from_this();
}

TweenPtr Tweener::SetLink(std::weak_ptr<const void> life) {
    mLink = std::move(life);
    // An empty weak_ptr also counts as expired, so Tick needs this flag to tell an unlinked tween
    // from one whose object is gone.
    mLinked = true;
    return shared_from_this();
}

TweenPtr Tweener::OnStart(std::function<void()> fn) {
    MutableCallbacks().onStart = std::move(fn);
    return shared_from_this();
}
TweenPtr Tweener::OnUpdate(std::function<void()> fn) {
    MutableCallbacks().onUpdate = std::move(fn);
    return shared_from_this();
}
TweenPtr Tweener::OnStepComplete(std::function<void()> fn) {
    MutableCallbacks().onStepComplete = std::move(fn);
    return shared_from_this();
}
TweenPtr Tweener::OnComplete(std::function<void()> fn) {
    MutableCallbacks().onComplete = std::move(fn);
    return shared_from_this();
}
TweenPtr Tweener::OnKill(std::function<void()> fn) {
    MutableCallbacks().onKill = std::move(fn);
    return shared_from_this();
}

TweenPtr Tweener::Pause() {
    mPaused = true;
    return shared_from_this();
}

TweenPtr Tweener::Play() {
    mPaused = false;
    return shared_from_this();
}

int Tweener::CompletedLoops() const {
    if (mComplete) return mLoops < 0 ? mCurLoop : mLoops;
    return mCurLoop;
}

Tweener::Callbacks& Tweener::MutableCallbacks() {
    if (!mCallbacks) mCallbacks = std::make_unique<Callbacks>();
    return *mCallbacks;
}

void Tweener::ReleaseCallbacks() {
    mCallbacks.reset();
}

void Tweener::ApplyLoopPosition(int loop, double position, bool fire) {
    double linear = mDuration > 0 ? position * mInverseDuration : 1.0;
    // Reversed before easing, so an odd loop retraces the same curve: 0.5 s into a 2 s loop gives
    // 0.25 forwards and 0.75 backwards.
    if (mLoopType == LoopType::Yoyo && (loop & 1)) linear = 1.0 - linear;
    ApplyEased(mEase(static_cast<float>(linear)), linear, fire);
}

void Tweener::GotoElapsed(double elapsed, bool fire) {
    const bool finite = mLoops >= 0;
    const bool atEnd = finite && (mDuration <= 0 || elapsed + END_EPSILON >= mDuration * mLoops);
    int loop;
    double position;
    if (atEnd) {
        // The end belongs to the last loop: 3 loops of 1 s at elapsed 3 give loop 2 at position 1,
        // where the division below would give loop 3 at 0 and show the start value.
        loop = mLoops - 1;
        position = mDuration;
    } else if (mDuration <= 0) {
        loop = 0;  // an endless zero-length tween sits at its end value
        position = 0;
    } else {
        const double loops = std::floor(elapsed * mInverseDuration);
        // Capped so the cast stays within int. Elapsed 5 with 2 s loops gives loop 2 and position
        // 1.
        loop = loops > 1e9 ? 1000000000 : static_cast<int>(loops);
        position = elapsed - loop * mDuration;
    }
    if (loop < mCurLoop) {
        mCurLoop = loop;
        OnLoopRewind(fire);
    }
    // A long step can cross loop ends: finish each loop so sequences run their callbacks.
    while (mCurLoop < loop) {
        ApplyLoopPosition(mCurLoop, mDuration, fire);
        // Setters and callbacks may kill the tween, hence the checks between steps, before
        // anything more is written.
        if (mKilled) return;
        if (fire) Fire(&Callbacks::onStepComplete);
        if (mKilled) return;
        ++mCurLoop;
        OnLoopStart(mCurLoop, fire);
        if (mKilled) return;
    }
    ApplyLoopPosition(loop, position, fire);
    if (mKilled) return;
    const bool wasComplete = mComplete;
    mComplete = atEnd;
    if (fire) {
        Fire(&Callbacks::onUpdate);
        // The while above does not cross the last loop's end, so its step fires here, and not
        // again while the tween stays at its end.
        if (atEnd && !wasComplete && !mKilled) Fire(&Callbacks::onStepComplete);
    }
}

void Tweener::Tick(double dt) {
    if (mKilled || mPaused || mComplete) return;
    if (mLinked && mLink.expired()) {
        Kill(false);
        return;
    }
    // Written this way so NaN also becomes 0.
    if (!(dt > 0)) dt = 0;
    if (mDelayElapsed < mDelay) {
        mDelayElapsed += dt;
        if (mDelayElapsed < mDelay) return;
        dt = mDelayElapsed - mDelay;  // the part of the step after the delay ended
    }
    if (!mStarted) {
        mStarted = true;
        Startup();
        Fire(&Callbacks::onStart);
        // If OnStart pauses the tween, the rest of this step is dropped; mStarted keeps a later
        // Play from starting it again.
        if (mKilled || mPaused) return;
    }
    mElapsed += dt;
    GotoElapsed(mElapsed, true);
    if (mComplete && !mKilled) {
        Fire(&Callbacks::onComplete);
        if (!mKilled) {
            // Marked before OnKill runs, so a Kill from that callback returns at once. A Kill from
            // OnComplete has already fired OnKill, hence the check above.
            MarkKilled();
            Fire(&Callbacks::onKill);
        }
    }
}

void Tweener::JumpToEnd() {
    if (!mStarted) {
        mStarted = true;
        mDelayElapsed = mDelay;
        Startup();
    }
    if (mLoops >= 0) {
        mElapsed = mDuration * mLoops;
        GotoElapsed(mElapsed, false);
        return;
    }
    // Endless: finish the current loop where it ends on the end value (a forward loop).
    int loop = mCurLoop;
    // An odd yoyo loop ends on the start value, so one more loop is needed: from loop 3 it moves
    // on to 4.
    if (mLoopType == LoopType::Yoyo && (loop & 1)) {
        ApplyLoopPosition(loop, mDuration, false);
        ++loop;
        mCurLoop = loop;
        OnLoopStart(loop, false);
    }
    ApplyLoopPosition(loop, mDuration, false);
    mComplete = true;
}

void Tweener::Kill(bool complete) {
    if (mKilled) return;
    if (mNested) {
        Log::Warn("tween: a tween inside a sequence is killed with its sequence");
        return;
    }
    // mComplete is already set when Tick runs OnComplete, so Kill(true) from there does not
    // complete the tween twice.
    if (complete && !mComplete) {
        JumpToEnd();
        if (mKilled) return;
        Fire(&Callbacks::onComplete);
        if (mKilled) return;
    }
    MarkKilled();
    Fire(&Callbacks::onKill);
}

void Tweener::SeqGoto(double local, bool fire) {
    const double inner = local - mDelay;
    if (inner < 0) {
        // Before this tween's start inside the sequence: show the start value again if it
        // had started (the sequence is rewinding or playing backwards).
        if (mStarted && (mElapsed > 0 || mComplete)) {
            mElapsed = 0;
            GotoElapsed(0, false);
            // GotoElapsed marks a finite zero-length tween complete even at 0; clearing that lets
            // OnComplete fire when the sequence passes it again.
            mComplete = false;
        }
        return;
    }
    if (!mStarted) {
        mStarted = true;
        Startup();
        if (fire) Fire(&Callbacks::onStart);
    }
    const bool wasComplete = mComplete;
    mElapsed = inner;
    GotoElapsed(inner, fire);
    // The child is not killed at its end, because the sequence may rewind and replay it;
    // OnComplete then fires on each new arrival.
    if (fire && mComplete && !wasComplete) Fire(&Callbacks::onComplete);
}

}  // namespace Eng
