// Eng::SkeletonGraphic: a skeletal portrait drawn as a UI graphic: one quad per region
// attachment in slot draw order, textured with the atlas page. Its Update advances track 0
// by the game's delta time.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/gfx/Graphic.h"
#include "engine/media/AnimationState.h"
#include "engine/media/Skeleton.h"

namespace Eng {

class SkeletonBundle;

class SkeletonGraphic : public Graphic {
public:
    SkeletonGraphic();
    ~SkeletonGraphic() override;

    // Shows a loaded bundle (setup pose, no animation); null clears it.
    void SetBundle(std::shared_ptr<SkeletonBundle> bundle);
    const std::shared_ptr<SkeletonBundle>& Bundle() const { return mBundle; }
    bool IsValid() const { return mSkeleton != nullptr; }
    Skeleton* GetSkeleton() { return mSkeleton.get(); }
    AnimationState* State() { return mState.get(); }

    bool HasAnimation(std::string_view name) const;
    // Name of the skeleton's first animation, "" when it has none.
    std::string FirstAnimationName() const;
    // Name of what track 0 plays, "" when nothing.
    std::string CurrentAnimationName() const;
    // Plays `name` on track 0 (cross-fading per the mix settings); false for an unknown name.
    bool SetAnimation(std::string_view name, bool loop);
    void SetMix(std::string_view from, std::string_view to, float duration);
    void SetDefaultMix(float duration);
    // Whole-skeleton tint (multiplied with the graphic's colour) and scale.
    void SetSkeletonColor(Color c);
    void SetSkeletonScale(float s);
    bool SetSkin(std::string_view name);

    // Advances the animation by `dt` seconds and re-poses (Update does it each frame).
    void Advance(float dt);
    void PopulateMesh(MeshData& mesh) override;

protected:
    void Update() override;

private:
    std::shared_ptr<SkeletonBundle> mBundle;  // data, atlas and pages
    std::unique_ptr<Skeleton> mSkeleton;      // the posed instance
    std::unique_ptr<AnimationState> mState;   // track 0
    bool mWarnedPages = false;                // logged once: regions on a second page are not drawn
};

}  // namespace Eng
