// UIAniPanel: a panel with a show and a hide animation. Show (only when it was hidden
// before): Fade takes the canvas group's alpha from 0 to 1 over AniInTime + 0.1 s;
// RightIn slides the animated transform in from the right over AniInTime. Hide: with
// ShowHideAni and Fade the alpha goes to 0 over AniOutTime and the node is deactivated at
// the end; otherwise the panel is hidden at once.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/tween/Tweener.h"
#include "src/core/UIBasePanel.h"
#include "src/core/eShowAniType.h"

namespace Eng {
class CanvasGroup;
class Node;
}  // namespace Eng

namespace Qel {

class UIAniPanel : public UIBasePanel {
public:
    // The animation properties; panels override the ones they change.
    virtual eShowAniType ShowAniType() const { return eShowAniType::Null; }
    virtual bool ShowHideAni() const { return false; }
    virtual float AniInTime() const { return 0.2f; }
    virtual float AniOutTime() const { return 0.3f; }

    bool isHide = true;                 // hidden (or never shown) since the last show
    Eng::Node* mAniTranform = nullptr;  // the node to animate; the panel's own when null

    void OnShow() override;
    void OnHide() override;
    void OnClose() override;

    // The panel's canvas group, found or added on first use.
    Eng::CanvasGroup* GetCanvasGroup();
    // The node the animations move (mAniTranform or the panel's own).
    Eng::Node* AniNode() const;
    // The running show or hide tween, if any (tests, panels that chain on it).
    const Eng::TweenPtr& AniTween() const { return mAniTween; }

protected:
    void OnDestroy() override;

private:
    void PlayShowAni();
    void PlayHideAni();
    void PlayRightIn();
    void KillAni(bool complete = false);

    Eng::CanvasGroup* mCanvasGroup = nullptr;  // found or added on first use
    Eng::TweenPtr mAniTween;                   // the show or hide animation running now
};

}  // namespace Qel
