// UITransitionPanel: the curtain's fades.
#include "src/ui/curtain/UITransitionPanel.h"

#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/Image.h"
#include "src/core/EventUI.h"
#include "src/core/JLog.h"

namespace Qel {

namespace {
// A tween of the curtain's alpha that does nothing once the image is gone.
Eng::TweenPtr FadeTo(Eng::Image* image, float alpha, float duration) {
    Eng::Ref<Eng::Image> img(image);
    return Eng::Tween::To([img] { return img ? img->color.a : 0.0f; },
                          [img](float a) {
                              if (img) img->color.a = a;
                          },
                          alpha, duration);
}
}  // namespace

const std::string& UITransitionPanel::TweenIdName() const {
    return node()->Name();
}

void UITransitionPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    RegisterMsg(EventUI::HideTransition);
    Panel = node()->Find<Eng::Image>("Panel");
}

void UITransitionPanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    // Opened again while running: the earlier opener still gets its swap before the
    // new run takes over the curtain.
    if (mDataHolder.HasValue()) {
        Eng::TweenManager::Kill(TweenIdName());
        RunDoneAction();
    }
    mDataHolder.Set(data);
    Run();
}

void UITransitionPanel::Run() {
    mDoneRan = false;
    Eng::TweenManager::Kill(TweenIdName());
    if (!Panel) {
        // No art: the caller still gets its swap, and the curtain goes.
        RunDoneAction();
        if (!mData().MsgHide) Close();
        return;
    }
    Panel->color = mData().TranType == eTranType::White ? Eng::Color{1, 1, 1, 0} : Eng::Color{0, 0, 0, 0};
    Eng::Ref<UITransitionPanel> self(this);
    if (mData().MsgHide) {
        FadeTo(Panel, 1, FADE_TIME)->SetId(TweenIdName())->OnComplete([self] {
            if (UITransitionPanel* p = self.Get(); p && !p->IsClosed()) p->RunDoneAction();
        });
        return;
    }
    JLog::I(LOG_START, Name);
    Eng::Tween::Sequence()
        ->Append(FadeTo(Panel, 1, FADE_TIME))
        ->AppendCallback([self] {
            if (UITransitionPanel* p = self.Get(); p && !p->IsClosed()) p->RunDoneAction();
        })
        ->AppendInterval(HOLD_TIME)
        ->Append(FadeTo(Panel, 0, FADE_TIME))
        ->SetId(TweenIdName())
        ->OnComplete([self] {
            JLog::I(LOG_HIDDEN, Name);
            if (UITransitionPanel* p = self.Get(); p && !p->IsClosed()) p->Close();
        });
}

void UITransitionPanel::RunDoneAction() {
    if (mDoneRan) return;
    mDoneRan = true;
    // Copied: the action may open this curtain again, which replaces the data.
    std::function<void()> action = mData().DoneAction;
    if (action) action();
}

void UITransitionPanel::ProcessMsg(int eventId, MsgBase& msg) {
    // Only a waiting curtain listens; one that fades out by itself is already on its way.
    if (eventId != EventUI::HideTransition || !mData().MsgHide) return;
    FadeOutAndClose();
}

void UITransitionPanel::FadeOutAndClose() {
    Eng::TweenManager::Kill(TweenIdName());
    // Hidden before it was opaque: the opener's swap still happens, behind the curtain.
    RunDoneAction();
    if (IsClosed()) return;
    if (!Panel) {
        Close();
        return;
    }
    Eng::Ref<UITransitionPanel> self(this);
    FadeTo(Panel, 0, FADE_TIME)->SetId(TweenIdName())->OnComplete([self] {
        if (UITransitionPanel* p = self.Get(); p && !p->IsClosed()) p->Close();
    });
}

void UITransitionPanel::OnClose() {
    Eng::TweenManager::Kill(TweenIdName());
    UIBasePanel::OnClose();
}

}  // namespace Qel
