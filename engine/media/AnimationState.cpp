// AnimationState: entries, mixing and the blend of the outgoing and incoming poses.
#include "engine/media/AnimationState.h"

#include <cmath>

namespace Eng {

// Plays one animation at a time and cross-fades from the one before it. SetAnimation moves the
// current entry into the outgoing one when a mix duration applies, Update advances both clocks and
// drops the outgoing entry when the fade is over, and Apply poses a skeleton from the two entries
// without changing them.
AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : mData(std::move(data)) {}

float AnimationState::Entry::AnimTime() const {
    if (!anim) return 0;
    // Looped time wraps: 2.5 s into a 1 s animation gives 0.5. The duration test avoids fmod by
    // zero, which would give NaN.
    if (loop && anim->duration > 0) return std::fmod(time, anim->duration);
    return time;
}

bool AnimationState::SetAnimation(std::string_view name, bool loop) {
    const AnimationData* a = mData->FindAnimation(name);
    if (!a) return false;
    return SetAnimation(a, loop);
}

bool AnimationState::SetAnimation(const AnimationData* anim, bool loop) {
    if (!anim) return false;
    float mix = mCurrent.anim ? GetMix(mCurrent.anim->name, anim->name) : 0;
    if (mCurrent.anim && mix > 0) {
        // Copied before mCurrent is replaced, so the outgoing animation runs on from its own time.
        // An entry still fading out is overwritten: at most two animations are blended.
        mFrom = mCurrent;
        mMixTime = 0;
        mMixDuration = mix;
    } else {
        mFrom = Entry{};
    }
    mCurrent = Entry{anim, loop, 0};
    return true;
}

void AnimationState::ClearTrack() {
    mCurrent = Entry{};
    mFrom = Entry{};
}

void AnimationState::SetMix(std::string_view from, std::string_view to, float duration) {
    mMixes[{std::string(from), std::string(to)}] = duration;
}

float AnimationState::GetMix(std::string_view from, std::string_view to) const {
    auto it = mMixes.find(std::pair<std::string, std::string>{std::string(from), std::string(to)});
    return it != mMixes.end() ? it->second : defaultMix;
}

void AnimationState::Update(float dt) {
    if (!std::isfinite(dt) || dt < 0) return;
    dt *= timeScale;
    if (mCurrent.anim) mCurrent.time += dt;
    if (mFrom.anim) {
        mFrom.time += dt;
        // The fade runs on scaled time: at timeScale 2 a 0.4 s mix is over after 0.2 s of dt.
        mMixTime += dt;
        if (mMixTime >= mMixDuration) mFrom = Entry{};
    }
}

float AnimationState::MixAlpha() const {
    if (!mFrom.anim || mMixDuration <= 0) return 1;
    return std::min(1.f, mMixTime / mMixDuration);
}

void AnimationState::Apply(Skeleton& sk) const {
    sk.SetToSetupPose();
    if (mFrom.anim && mCurrent.anim) {
        // Outgoing pose (its attachment keys no longer apply), then the incoming one; the
        // result is the linear blend, rotations the short way round.
        sk.Apply(*mFrom.anim, mFrom.AnimTime(), false);
        std::vector<BonePose> fromBones = sk.bones;
        std::vector<SlotPose> fromSlots = sk.slots;
        // Start again from the setup pose, or values the incoming animation leaves alone would
        // keep the outgoing pose.
        sk.SetToSetupPose();
        sk.Apply(*mCurrent.anim, mCurrent.AnimTime(), true);
        float m = MixAlpha();
        auto lerp = [m](float a, float b) { return a + (b - a) * m; };
        for (size_t i = 0; i < sk.bones.size(); ++i) {
            BonePose& to = sk.bones[i];
            const BonePose& from = fromBones[i];
            // remainder gives a difference within -180..180: from 10 to 350 it is -20 rather than
            // 340, so at m = 0.5 the rotation becomes 0.
            float dr = std::remainder(to.rotation - from.rotation, 360.f);
            to.rotation = from.rotation + dr * m;
            to.x = lerp(from.x, to.x), to.y = lerp(from.y, to.y);
            to.scaleX = lerp(from.scaleX, to.scaleX), to.scaleY = lerp(from.scaleY, to.scaleY);
            to.shearX = lerp(from.shearX, to.shearX), to.shearY = lerp(from.shearY, to.shearY);
        }
        for (size_t i = 0; i < sk.slots.size(); ++i) {
            Color& c = sk.slots[i].color;
            const Color& f = fromSlots[i].color;
            c = Color{lerp(f.r, c.r), lerp(f.g, c.g), lerp(f.b, c.b), lerp(f.a, c.a)};
        }
    } else if (mCurrent.anim) {
        sk.Apply(*mCurrent.anim, mCurrent.AnimTime(), true);
    }
    sk.UpdateWorldTransform();
}

}  // namespace Eng
