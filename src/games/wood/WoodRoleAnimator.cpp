// WoodRoleAnimator: stepping the sheet's frames towards the parameter's end.
#include "src/games/wood/WoodRoleAnimator.h"

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/ui/images/SpriteSheetAnimation.h"

namespace Qel {

Eng::SpriteSheetAnimation* WoodRoleAnimator::Sheet() const {
    return node() ? node()->GetComponent<Eng::SpriteSheetAnimation>() : nullptr;
}

void WoodRoleAnimator::SetBool(const std::string& name, bool value) {
    if (name == TURN_HEAD) mTurnHead = value;
}

bool WoodRoleAnimator::Facing() const {
    auto* sheet = Sheet();
    return sheet && sheet->CurrentFrame() == sheet->TotalFrames() - 1;
}

void WoodRoleAnimator::Update() {
    auto* sheet = Sheet();
    if (!sheet || sheet->TotalFrames() < 2) return;
    if (!mShown) {
        // Until the first turn the sheet shows its first frame, not the whole strip.
        sheet->SetFrame(sheet->CurrentFrame());
        mShown = true;
    }
    const int target = mTurnHead ? sheet->TotalFrames() - 1 : 0;
    if (sheet->CurrentFrame() == target) {
        mCarry = 0;
        return;
    }
    mCarry += Eng::Time::deltaTime();
    const float step = 1.0f / framesPerSecond;
    while (mCarry >= step && sheet->CurrentFrame() != target) {
        mCarry -= step;
        sheet->SetFrame(sheet->CurrentFrame() + (target > sheet->CurrentFrame() ? 1 : -1));
    }
}

}  // namespace Qel
