// PanelReadBackEffect: sliding the film bars in and out.
#include "src/reading/PanelReadBackEffect.h"

#include "engine/scene/Node.h"
#include "engine/ui/images/Image.h"
#include "src/reading/ReadTweens.h"

namespace Qel {

// Slides two black bars over the screen edges and back out, moving both in one sequence.
// ShowEffect places them one screen height away and moves them in; HideEffect moves them back and
// hides the node at the end. Both kill TWEEN_ID first, so one slide runs at a time, and
// mCurrMoiveType records whether the bars are in.
void PanelReadBackEffect::FindParts() {
    if (!mIVBack) mIVBack = node()->Find<Eng::Image>("mIVBack");
    if (!mIVFront) mIVFront = node()->Find<Eng::Image>("mIVFront");
}

void PanelReadBackEffect::ShowEffect(const MsgUIEffect& msg) {
    mMsg = msg;
    FindParts();
    // Other add-ons, or a template without the bars, still run CanNextAction, so the reading goes
    // on.
    if (msg.AddOnType != eAddonType::TypeMovie || !mIVBack || !mIVFront) {
        if (msg.CanNextAction) msg.CanNextAction();
        node()->SetActive(false);
        return;
    }
    if (mCurrMoiveType == 1) return;
    mCurrMoiveType = 1;
    node()->SetActive(true);
    // A slide-out still running would otherwise go on moving the bars and hide the node at its
    // end.
    Eng::TweenManager::Kill(TWEEN_ID);
    // With H = 1000 the top bar goes from y 1000 to 750 and the bottom bar from -1000 to -750.
    const float H = node()->Transform().Size().y;
    mIVBack->SetColor(Eng::Color{0, 0, 0, 1});
    mIVFront->SetColor(Eng::Color{0, 0, 0, 1});
    mIVBack->node()->Transform().SetAnchoredPosition(Eng::Vec2{0, H});
    mIVFront->node()->Transform().SetAnchoredPosition(Eng::Vec2{0, -H});
    Eng::Tween::Sequence()
        ->Append(ReadTweens::MoveTo(mIVBack->node(), Eng::Vec2{0, BAR_AT * H}, IN_DURATION))
        ->Join(ReadTweens::MoveTo(mIVFront->node(), Eng::Vec2{0, -BAR_AT * H}, IN_DURATION))
        ->SetId(TWEEN_ID)
        ->SetLink(node()->LifeToken());
    if (msg.CanNextAction) msg.CanNextAction();
}

void PanelReadBackEffect::HideEffect() {
    // Reset before the early return, so the next ShowEffect slides in again even when there was
    // nothing to slide out.
    mCurrMoiveType = 0;
    FindParts();
    if (!node()->ActiveSelf() || !mIVBack || !mIVFront) return;
    Eng::TweenManager::Kill(TWEEN_ID);
    const float H = node()->Transform().Size().y;
    Eng::Ref<PanelReadBackEffect> self(this);
    Eng::Tween::Sequence()
        ->Append(ReadTweens::MoveTo(mIVBack->node(), Eng::Vec2{0, H}, OUT_DURATION))
        ->Join(ReadTweens::MoveTo(mIVFront->node(), Eng::Vec2{0, -H}, OUT_DURATION))
        ->AppendCallback([self] {
            if (auto* p = self.Get()) p->node()->SetActive(false);
        })
        ->SetId(TWEEN_ID)
        ->SetLink(node()->LifeToken());
}

}  // namespace Qel
