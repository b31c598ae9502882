// UIAniPanel: the fade and right-in animations over the tween engine.
#include "src/core/UIAniPanel.h"

#include "engine/core/tween/Tween.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/scene/UIRoot.h"
#include "src/core/QelUtils.h"

namespace Qel {

Eng::CanvasGroup* UIAniPanel::GetCanvasGroup() {
    if (!mCanvasGroup) {
        mCanvasGroup = node()->GetComponent<Eng::CanvasGroup>();
        if (!mCanvasGroup) mCanvasGroup = node()->AddComponent<Eng::CanvasGroup>();
    }
    return mCanvasGroup;
}

Eng::Node* UIAniPanel::AniNode() const {
    return mAniTranform ? mAniTranform : node();
}

void UIAniPanel::KillAni(bool complete) {
    if (mAniTween) {
        mAniTween->Kill(complete);
        mAniTween.reset();
    }
}

void UIAniPanel::OnShow() {
    UIBasePanel::OnShow();
    // The manager shows a panel on every open; only a hidden panel animates in.
    if (!isHide) return;
    PlayShowAni();
    isHide = false;
}

void UIAniPanel::OnHide() {
    UIBasePanel::OnHide();
    isHide = true;
    PlayHideAni();
}

void UIAniPanel::OnClose() {
    KillAni();
    UIBasePanel::OnClose();
}

void UIAniPanel::OnDestroy() {
    KillAni();
    UIBasePanel::OnDestroy();
}

void UIAniPanel::PlayShowAni() {
    KillAni();
    switch (ShowAniType()) {
        case eShowAniType::Fade: {
            Eng::CanvasGroup* group = GetCanvasGroup();
            group->alpha = 0.0f;
            Eng::Ref<Eng::CanvasGroup> ref(group);
            mAniTween = Eng::Tween::To([ref] { return ref ? ref->alpha : 1.0f; },
                                       [ref](float a) {
                                           if (ref) ref->alpha = a;
                                       },
                                       1.0f, AniInTime() + 0.1f);
            break;
        }
        case eShowAniType::RightIn:
            PlayRightIn();
            break;
        default:
            break;
    }
}

void UIAniPanel::PlayRightIn() {
    Eng::Node* target = AniNode();
    Eng::RectTransform& rt = target->Transform();
    const Eng::Vec3 home = rt.LocalPosition();
    const float width = rt.Size().x;
    const Eng::Vec2 aMin = rt.AnchorMin();
    const Eng::Vec2 aMax = rt.AnchorMax();
    if (aMin.x != aMax.x) {
        // Stretched between both sides: by its width minus its right offset (the gap
        // between its right edge and the parent's right edge).
        const float right = -(rt.AnchoredPosition().x + rt.SizeDelta().x * (1.0f - rt.Pivot().x));
        rt.SetLocalPosition(Eng::Vec3{home.x + width - right, home.y, home.z});
    } else if (aMin.x == 0.5f) {
        // Anchored at the centre: far enough to start just beyond the root's right edge.
        rt.SetLocalPosition(
            Eng::Vec3{home.x + width * 0.5f + QelUtils::GetGameWidthF() * 0.5f, home.y, home.z});
    } else if (aMin.x == 1.0f) {
        const Eng::Vec2 anchored = rt.AnchoredPosition();
        rt.SetAnchoredPosition(Eng::Vec2{width, anchored.y});
    } else {
        rt.SetLocalPosition(Eng::Vec3{home.x + width, home.y, home.z});
    }
    Eng::Ref<Eng::Node> ref(target);
    mAniTween = Eng::Tween::To([ref] { return ref ? ref->Transform().LocalPosition() : Eng::Vec3{}; },
                               [ref](Eng::Vec3 p) {
                                   if (ref) ref->Transform().SetLocalPosition(p);
                               },
                               home, AniInTime());
}

void UIAniPanel::PlayHideAni() {
    // A show animation still running ends at its end values, so the next show starts from
    // the panel's real place and full alpha.
    KillAni(true);
    if (!(ShowHideAni() && ShowAniType() == eShowAniType::Fade)) return;
    // The manager leaves the node active; the fade's end deactivates it.
    KeepActiveAfterHide();
    Eng::CanvasGroup* group = GetCanvasGroup();
    Eng::Ref<Eng::CanvasGroup> ref(group);
    Eng::Ref<UIAniPanel> self(this);
    mAniTween = Eng::Tween::To([ref] { return ref ? ref->alpha : 0.0f; },
                               [ref](float a) {
                                   if (ref) ref->alpha = a;
                               },
                               0.0f, AniOutTime());
    mAniTween->OnComplete([self] {
        // Shown again meanwhile: the show killed this tween, but stay safe anyway.
        if (self && self->isHide) self->node()->SetActive(false);
    });
}

}  // namespace Qel
