// UIDeadPanel: the retry button's delayed fade, the bar, the death counter.
#include "src/games/door/UIDeadPanel.h"

#include "engine/core/Routine.h"
#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Slider.h"
#include "src/core/EventUI.h"
#include "src/core/ExtUtils.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"

namespace Qel {

// Shows the death screen and counts its openings. OnInit hides the retry button, schedules its
// return and raises the stored counter, while OnShow animates the bar. Both keep their tweens in
// mTweens, which OnHide and OnDestroy kill through KillTweens. A retry click is announced by the
// RetryGame message alone, so the panel needs no link to the game that opened it.
void UIDeadPanel::ShowDead() {
    if (UIManager::IsOpen(Name)) UIManager::Close(Name);
    UIManager::Open(Name, nullptr, Eng::UILayer::Common, false);
}

void UIDeadPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    UIIOCPanel::OnInit(data);
    mBtnChapter = node()->Find<Eng::Button>("mBtnChapter");
    Slider = node()->Find<Eng::Slider>("Slider");
    mEffect = node()->Find("mEffect");
    if (mBtnChapter) {
        mTvRetry = mBtnChapter->node()->GetComponentInChildren<Eng::Text>(true);
        mBtnChapter->node()->SetActive(false);
        if (mTvRetry) mTvRetry->SetColor(mTvRetry->color.WithAlpha(0));
        Eng::Ref<UIDeadPanel> self(this);
        ExtUtils::AddListenerWithCD(
            mBtnChapter,
            [self] {
                UIDeadPanel* p = self.Get();
                if (!p || p->IsClosed()) return;
                MsgCenter::Instance().SendMsg(EventUI::RetryGame);
                p->Close();
            },
            1.0f);
        Eng::Ref<Eng::Text> label(mTvRetry);
        Eng::Ref<Eng::Button> button(mBtnChapter);
        // The button becomes active at 1 s, but its label starts at alpha 0 and is fully visible
        // only at 2 s.
        mTweens.push_back(Eng::Tween::DelayedCall(BUTTON_DELAY, [button, label] {
                              if (button) button->node()->SetActive(true);
                              if (!label) return;
                              // This fade is not in mTweens, so KillTweens does not end it; it is
                              // tied to the label's life instead.
                              Eng::Tween::To([label] { return label ? label->color.a : 1.0f; },
                                             [label](float a) {
                                                 if (label) label->SetColor(label->color.WithAlpha(a));
                                             },
                                             1.0f, BUTTON_FADE)
                                  ->SetLink(label->LifeToken());
                          })->SetLink(LifeToken()));
    }
    // Every opening is one more death.
    const int dead = SPUtils::GetInt(SP_DEAD, 0);
    // The value is read before this death is added: 49 stored means this is the 50th. The next
    // opening reads 50, so the equality test does not ask again.
    if (dead == ACH_DEATHS_BEFORE) {
        UIMsg ach(EventUI::SteamUnlockAch, DEAD_ACH);
        MsgCenter::Instance().SendMsg(ach);
    }
    SPUtils::SetInt(SP_DEAD, dead + 1);
}

void UIDeadPanel::OnShow() {
    UIIOCPanel::OnShow();
    if (!Slider) return;
    Eng::Ref<Eng::Slider> bar(Slider);
    Eng::Node* n = Slider->node();
    n->Transform().SetLocalScale({0.3f, 0.3f, 1});
    Slider->SetValueWithoutNotify(0);
    // The bar grows from 0.3 to full size in 0.2 s, waits 0.5 s and fills in 4 s, so it is full
    // 4.7 s after the panel is shown.
    auto seq = Eng::Tween::Sequence();
    seq->Append(Eng::Tween::To(
        [bar] {
            return bar ? bar->node()->Transform().LocalScale() : Eng::Vec3{1, 1, 1};
        },
        [bar](Eng::Vec3 s) {
            if (bar) bar->node()->Transform().SetLocalScale(s);
        },
        Eng::Vec3{1, 1, 1}, 0.2f));
    seq->AppendInterval(0.5f);
    seq->Append(Eng::Tween::Virtual(0, 1, 4.0f, [bar](float v) {
        if (bar) bar->SetValueWithoutNotify(v);
    }));
    seq->SetLink(LifeToken());
    mTweens.push_back(seq);
}

void UIDeadPanel::KillTweens() {
    for (auto& t : mTweens)
        if (t) t->Kill();
    // Emptied so that the call from OnDestroy finds nothing left to kill after OnHide.
    mTweens.clear();
}

void UIDeadPanel::OnHide() {
    KillTweens();
    Routines().StopAll();
    if (mEffect) {
        mEffect->Destroy();
        // Forgotten once destroyed, so a second hide does not destroy it again.
        mEffect = nullptr;
    }
    UIIOCPanel::OnHide();
}

void UIDeadPanel::OnDestroy() {
    KillTweens();
    UIIOCPanel::OnDestroy();
}

}  // namespace Qel
