// Skeleton: timeline application (rotate/translate/scale/shear relative to setup, colours
// absolute, attachments stepped) and the world transform of the format's normal inheritance.
#include "engine/media/Skeleton.h"

#include <cmath>

namespace Eng {

namespace {
// Poses a skeleton from shared, read-only SkeletonData. Apply writes local bone values, slot
// colours, attachments and the draw order; UpdateWorldTransform then turns the local bone values
// into world matrices, which are stale until it runs. Apply computes from the setup values, not
// the current pose, so repeating a call does not accumulate. What an animation does not key keeps
// its last value until SetToSetupPose.
constexpr float DEG = 3.14159265358979f / 180.f;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : mData(std::move(data)) {
    bones.resize(mData->bones.size());
    // SetToSetupPose loops over the sizes of bones and slots without setting them, so both resizes
    // come first.
    slots.resize(mData->slots.size());
    SetToSetupPose();
    UpdateWorldTransform();
}

void Skeleton::SetToSetupPose() {
    for (size_t i = 0; i < bones.size(); ++i) {
        const BoneData& b = mData->bones[i];
        BonePose& p = bones[i];
        p.x = b.x, p.y = b.y, p.rotation = b.rotation;
        p.scaleX = b.scaleX, p.scaleY = b.scaleY, p.shearX = b.shearX, p.shearY = b.shearY;
    }
    drawOrder.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].color = mData->slots[i].color;
        slots[i].attachment = mData->slots[i].attachment;
        drawOrder[i] = static_cast<int>(i);
    }
}

// Slots store attachment names, so a new skin changes what GetAttachment finds without touching
// the pose. An unknown name keeps the current skin.
bool Skeleton::SetSkin(std::string_view name) {
    const SkinData* s = mData->FindSkin(name);
    if (!s) return false;
    mSkin = s;
    return true;
}

// The current skin wins; "default" fills in what it lacks. Null means an empty name or no match in
// either.
const RegionAttachment* Skeleton::GetAttachment(int slot, std::string_view name) const {
    if (name.empty()) return nullptr;
    std::pair<int, std::string> key{slot, std::string(name)};
    if (mSkin) {
        auto it = mSkin->attachments.find(key);
        if (it != mSkin->attachments.end()) return &it->second;
    }
    if (const SkinData* def = mData->FindSkin("default"); def && def != mSkin) {
        auto it = def->attachments.find(key);
        if (it != def->attachments.end()) return &it->second;
    }
    return nullptr;
}

void Skeleton::Apply(const AnimationData& anim, float time, bool attachments) {
    if (attachments && !anim.drawOrder.empty() && time >= anim.drawOrder.front().time) {
        const DrawOrderKey* key = &anim.drawOrder.front();
        // The last key at or before `time` wins: with keys at 0, 0.5 and 1, time 0.7 picks 0.5.
        for (const auto& k : anim.drawOrder)
            if (k.time <= time) key = &k;
        if (!key->order.empty()) drawOrder = key->order;
    }
    for (const Timeline& t : anim.timelines) {
        if (t.kind == TimelineKind::Attachment) {
            if (!attachments) continue;
            // No key yet leaves the slot alone; a key without a name stores an empty string, for
            // which GetAttachment returns null.
            if (auto key = SkeletonData::EvaluateAttachment(t, time))
                slots[static_cast<size_t>(t.target)].attachment = key->value_or(std::string());
            continue;
        }
        auto v = [&](int ch) { return SkeletonData::Evaluate(t, ch, time); };
        // Channel 0 answers for the whole timeline: the cases below dereference the other channels
        // without a check.
        if (!v(0)) continue;  // before the first key the setup pose stands
        const size_t i = static_cast<size_t>(t.target);
        switch (t.kind) {
            case TimelineKind::Rotate: {
                const BoneData& b = mData->bones[i];
                // Keys are offsets from setup: setup 30 with key 15 gives 45.
                bones[i].rotation = b.rotation + *v(0);
                break;
            }
            case TimelineKind::Translate:
                bones[i].x = mData->bones[i].x + *v(0);
                bones[i].y = mData->bones[i].y + *v(1);
                break;
            case TimelineKind::TranslateX:
                bones[i].x = mData->bones[i].x + *v(0);
                break;
            case TimelineKind::TranslateY:
                bones[i].y = mData->bones[i].y + *v(0);
                break;
            case TimelineKind::Scale:
                // Scale keys are factors, so 1 means the setup scale: setup 2 with key 1.5 gives
                // 3.
                bones[i].scaleX = mData->bones[i].scaleX * *v(0);
                bones[i].scaleY = mData->bones[i].scaleY * *v(1);
                break;
            case TimelineKind::ScaleX:
                bones[i].scaleX = mData->bones[i].scaleX * *v(0);
                break;
            case TimelineKind::ScaleY:
                bones[i].scaleY = mData->bones[i].scaleY * *v(0);
                break;
            case TimelineKind::Shear:
                bones[i].shearX = mData->bones[i].shearX + *v(0);
                bones[i].shearY = mData->bones[i].shearY + *v(1);
                break;
            case TimelineKind::ShearX:
                bones[i].shearX = mData->bones[i].shearX + *v(0);
                break;
            case TimelineKind::ShearY:
                bones[i].shearY = mData->bones[i].shearY + *v(0);
                break;
            case TimelineKind::Rgba:
                slots[i].color = Color{*v(0), *v(1), *v(2), *v(3)};
                break;
            case TimelineKind::Rgb:
                // Alpha is kept, so a separate Alpha timeline can drive it.
                slots[i].color = Color{*v(0), *v(1), *v(2), slots[i].color.a};
                break;
            case TimelineKind::Alpha:
                slots[i].color.a = *v(0);
                break;
            case TimelineKind::Attachment:
                break;
        }
    }
}

void Skeleton::UpdateWorldTransform() {
    for (size_t i = 0; i < bones.size(); ++i) {
        BonePose& p = bones[i];
        float r = p.rotation;
        // (la, lc) is the bone's local x axis and (lb, ld) its y axis. Rotation 90 with scaleX 2
        // and no shear gives an x axis of about (0, 2).
        float la = std::cos((r + p.shearX) * DEG) * p.scaleX;
        float lb = std::cos((r + 90 + p.shearY) * DEG) * p.scaleY;
        float lc = std::sin((r + p.shearX) * DEG) * p.scaleX;
        float ld = std::sin((r + 90 + p.shearY) * DEG) * p.scaleY;
        int parent = mData->bones[i].parent;
        // The skeleton's own scale and position enter only at root bones; children receive them
        // through the parent's matrix.
        if (parent < 0) {
            p.a = la * scale, p.b = lb * scale, p.c = lc * scale, p.d = ld * scale;
            p.worldX = p.x * scale + x;
            p.worldY = p.y * scale + y;
            continue;
        }
        // The parent's world values must be from this pass, so the data has to list parents before
        // their children.
        const BonePose& P = bones[static_cast<size_t>(parent)];
        // A parent at (10, 0) turned by 90 degrees puts a child with local (5, 0) at about (10,
        // 5).
        p.worldX = P.a * p.x + P.b * p.y + P.worldX;
        p.worldY = P.c * p.x + P.d * p.y + P.worldY;
        p.a = P.a * la + P.b * lc;
        p.b = P.a * lb + P.b * ld;
        p.c = P.c * la + P.d * lc;
        p.d = P.c * lb + P.d * ld;
    }
}

}  // namespace Eng
