// Sequence playback: a position on the timeline moving forwards or backwards, applying
// every tween whose span it crosses and running every callback it passes.
#include "engine/core/tween/Sequence.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"

namespace Eng {

// Plays child tweens and callbacks along one timeline in seconds. The building methods place items
// through AddItem, which keeps mItems sorted by start and stretches the duration, and CanAdd
// refuses changes once playback has started or the sequence is killed. During playback ApplyEased
// turns eased progress into a target, and MoveTimeline carries the items between the old mPosition
// and that target. The loop hooks rewind the children silently and set mPosition to -1 before a
// loop plays from its start.
Sequence::Sequence() : Tweener(0) {
    mEase = Eases::Get(Ease::Linear);
}

bool Sequence::CanAdd(const char* what) const {
    if (mStarted || mKilled) {
        Log::Warn(std::string("tween: ") + what + " on a sequence that already started is ignored");
        return false;
    }
    return true;
}

void Sequence::AddItem(Item item) {
    // upper_bound places an item after those with the same start, so ties keep the order in which
    // they were added.
    const auto pos = std::upper_bound(mItems.begin(), mItems.end(), item.at,
                                      [](double at, const Item& i) { return at < i.at; });
    SetDurationValue(std::max(mDuration, item.at + item.span));
    mItems.insert(pos, std::move(item));
}

SequencePtr Sequence::AddTween(double at, TweenPtr tween) {
    auto self = Self(shared_from_this());
    if (!tween || !CanAdd("adding a tween")) return self;
    if (tween.get() == this || tween->mNested || tween->mKilled) {
        Log::Warn("tween: this tween cannot be added to a sequence (itself, nested already, or killed)");
        return self;
    }
    if (tween->mStarted) Log::Warn("tween: a tween added to a sequence had already started");
    if (tween->mLoops < 0) {
        Log::Warn("tween: endless loops are not allowed inside a sequence; playing once");
        tween->mLoops = 1;
    }
    tween->mNested = true;  // the manager drops it; this sequence drives it from now on
    at = std::max(at, 0.0);
    mLastAt = at;
    // The loop count must be settled before this, because the span covers the delay and all loops.
    const double span = tween->FullDuration();
    AddItem(Item{at, span, std::move(tween), nullptr});
    return self;
}

SequencePtr Sequence::Append(TweenPtr tween) {
    return AddTween(mDuration, std::move(tween));
}
SequencePtr Sequence::Join(TweenPtr tween) {
    // After appending A of 2 s and B of 1 s, mLastAt is 2, so a joined tween starts together with
    // B.
    return AddTween(mLastAt, std::move(tween));
}
SequencePtr Sequence::Insert(float at, TweenPtr tween) {
    return AddTween(at, std::move(tween));
}

SequencePtr Sequence::AppendInterval(float seconds) {
    if (CanAdd("AppendInterval") && seconds > 0) {
        // Taken before the duration grows, so a following Join lands at the start of the interval.
        mLastAt = mDuration;
        SetDurationValue(mDuration + seconds);
    }
    return Self(shared_from_this());
}

SequencePtr Sequence::AppendCallback(std::function<void()> fn) {
    return InsertCallback(static_cast<float>(mDuration), std::move(fn));
}

SequencePtr Sequence::InsertCallback(float at, std::function<void()> fn) {
    if (fn && CanAdd("adding a callback")) {
        mLastAt = std::max(static_cast<double>(at), 0.0);
        AddItem(Item{mLastAt, 0, nullptr, std::move(fn)});
    }
    return Self(shared_from_this());
}

// Forwards, starts in (from, target] count as reached. Going from 1 to 3, a tween at 0 with span 2
// is set to its end, a callback at 2 runs, and a tween at 3 is set to its start.
void Sequence::MoveTimeline(double target, bool fire) {
    const double from = mPosition;
    mPosition = target;
    if (target >= from) {
        for (size_t k = 0; k < mItems.size(); ++k) {
            Item& it = mItems[k];
            if (it.tween) {
                if (it.span <= 0) {
                    if (it.at > from && it.at <= target) it.tween->SeqGoto(0, fire);
                } else if (it.at <= target && it.at + it.span > from) {
                    it.tween->SeqGoto(std::clamp(target - it.at, 0.0, it.span), fire);
                }
            } else if (fire && it.at > from && it.at <= target) {
                it.callback();
            }
            // A callback may kill this sequence, so the flag is checked before the next item is
            // touched.
            if (mKilled) return;
        }
    } else {
        for (size_t k = mItems.size(); k-- > 0;) {
            Item& it = mItems[k];
            if (it.tween) {
                if (it.span > 0 && it.at < from && it.at + it.span >= target)
                    it.tween->SeqGoto(std::clamp(target - it.at, 0.0, it.span), fire);
            } else if (fire && it.at >= target && it.at < from) {
                it.callback();
            }
            if (mKilled) return;
        }
    }
}

void Sequence::ApplyEased(float eased, double, bool fire) {
    // The clamp keeps overshooting curves on the timeline: with a duration of 4, eased 1.1 still
    // gives 4.
    const double target = std::clamp(static_cast<double>(eased), 0.0, 1.0) * mDuration;
    MoveTimeline(target, fire);
}

void Sequence::OnLoopStart(int loop, bool fire) {
    if (mLoopType == LoopType::Restart) {
        // Put every tween back to its start (latest first, so the earliest start wins),
        // then play the next loop from before its first item.
        mPosition = std::numeric_limits<double>::infinity();
        MoveTimeline(0, false);
        // Below 0, so that callbacks placed at 0 count as crossed again in the next loop.
        mPosition = -1;
    }
    // Yoyo: the next loop plays back from where this one ended.
}

// Rewinds whatever the loop type; starting from infinity puts every tween with a length behind the
// position, and passing false keeps callbacks silent.
void Sequence::OnLoopRewind(bool fire) {
    mPosition = std::numeric_limits<double>::infinity();
    MoveTimeline(0, false);
    mPosition = -1;
}

void Sequence::MarkKilled() {
    Tweener::MarkKilled();
    for (Item& it : mItems)
        if (it.tween) it.tween->MarkKilled();
}

void Sequence::ReleaseCallbacks() {
    Tweener::ReleaseCallbacks();
    for (Item& it : mItems) {
        if (it.tween) it.tween->ReleaseCallbacks();
    }
    // Destroys the stored callbacks and tween references, so their captures no longer keep other
    // objects alive.
    mItems.clear();
}

}  // namespace Eng
