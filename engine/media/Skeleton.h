// Eng::Skeleton: one posed instance of a SkeletonData (bone transforms, slot colours and
// attachments, the active skin), with animations applied from the setup pose.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/media/SkeletonData.h"

namespace Eng {

// Local pose and world matrix of one bone.
struct BonePose {
    float x = 0, y = 0;                // local position
    float rotation = 0;                // degrees
    float scaleX = 1, scaleY = 1;      // local scale
    float shearX = 0, shearY = 0;      // degrees
    float a = 1, b = 0, c = 0, d = 1;  // world 2x2 matrix (columns: bone x axis, bone y axis)
    float worldX = 0, worldY = 0;      // world position
};

// Current state of one slot.
struct SlotPose {
    Color color{1, 1, 1, 1};  // tint
    std::string attachment;   // attachment name, empty for none
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& Data() const { return *mData; }
    void SetToSetupPose();
    // Selects a skin by name; false (skin unchanged) when there is none of that name.
    bool SetSkin(std::string_view name);
    const SkinData* Skin() const { return mSkin; }
    // The attachment `name` of a slot: from the active skin, else from "default".
    const RegionAttachment* GetAttachment(int slot, std::string_view name) const;

    // Applies an animation at `time` (seconds into it) on top of the current pose, which
    // should be the setup pose. `attachments` false skips attachment and draw-order keys
    // (an animation being mixed out).
    void Apply(const AnimationData& anim, float time, bool attachments = true);
    // Bone world matrices from the local poses; the root also takes `scale` and (x, y).
    void UpdateWorldTransform();

    std::vector<BonePose> bones;  // one per BoneData
    std::vector<SlotPose> slots;  // one per SlotData, in setup order
    std::vector<int> drawOrder;   // slot indices, back to front
    Color color{1, 1, 1, 1};      // whole-skeleton tint
    float scale = 1;              // whole-skeleton scale
    float x = 0, y = 0;           // root position

private:
    std::shared_ptr<const SkeletonData> mData;  // what this poses
    const SkinData* mSkin = nullptr;            // active skin, null: default only
};

}  // namespace Eng
