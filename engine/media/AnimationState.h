// Eng::AnimationState: track 0 of a skeleton: the playing animation, looping, and the
// linear cross-fade from the previous one over the mix duration of the pair.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/media/Skeleton.h"

namespace Eng {

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    // Replaces what track 0 plays; cross-fades from the current animation when a mix
    // duration applies. False (nothing changes) for an unknown name.
    bool SetAnimation(std::string_view name, bool loop);
    bool SetAnimation(const AnimationData* anim, bool loop);
    void ClearTrack();
    // Mix duration from one animation to another (seconds); `defaultMix` for other pairs.
    void SetMix(std::string_view from, std::string_view to, float duration);
    float GetMix(std::string_view from, std::string_view to) const;
    float defaultMix = 0;  // seconds
    float timeScale = 1;   // speed of the track

    void Update(float dt);
    // Poses `skeleton`: setup pose, then the current animation (blended with the one being
    // mixed out), then the world transform.
    void Apply(Skeleton& skeleton) const;

    const AnimationData* Current() const { return mCurrent.anim; }
    // Seconds since the current animation started.
    float TrackTime() const { return mCurrent.time; }
    bool IsLooping() const { return mCurrent.loop; }
    // 0..1 weight of the current animation while a cross-fade runs; 1 otherwise.
    float MixAlpha() const;
    bool IsMixing() const { return mFrom.anim != nullptr; }

private:
    // One animation on the track.
    struct Entry {
        const AnimationData* anim = nullptr;  // null: nothing
        bool loop = false;                    // wraps at its duration
        float time = 0;                       // seconds since it started
        float AnimTime() const;               // time inside the animation
    };
    std::shared_ptr<const SkeletonData> mData;                                 // animations looked up here
    Entry mCurrent;                                                            // playing
    Entry mFrom;                                                               // being mixed out
    float mMixTime = 0;                                                        // seconds into the cross-fade
    float mMixDuration = 0;                                                    // length of the cross-fade
    std::map<std::pair<std::string, std::string>, float, std::less<>> mMixes;  // per pair
};

}  // namespace Eng
