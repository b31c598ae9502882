// PanelReadSetting: the pause-menu button with its fades, and the jump button's long press.
#include "src/reading/PanelReadSetting.h"

#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/LongPress.h"
#include "src/core/ExtUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIEscPanelData.h"

namespace Qel {

// Wires the two corner buttons of the reading screen to actions that other code supplies. A click
// on the open button tells the open listener false, then opens the pause menu with callbacks that
// fade the button's picture as the menu shows and hides. A long press on the jump button runs the
// hold action. Callbacks reach this element through a Ref and do nothing once it is gone.
void PanelReadSetting::Awake() {
    UIElementExt::Awake();
    mBtnOpen = node()->Find<Eng::Button>("mBtnOpen");
    mBtnTest = node()->Find<Eng::Button>("mBtnTest");
    if (mBtnOpen) mOpenImage = mBtnOpen->node()->GetComponent<Eng::Image>();
    Eng::Ref<PanelReadSetting> self(this);
    ExtUtils::AddListenerWithCD(
        mBtnOpen,
        [self] {
            if (PanelReadSetting* p = self.Get()) p->OnOpenClick();
        },
        OPEN_CD);
    if (mBtnTest) {
        auto* press = mBtnTest->node()->GetComponent<Eng::LongPress>();
        if (!press) press = mBtnTest->node()->AddComponent<Eng::LongPress>();
        // The action is looked up at the moment of the press, so SetHoldListener may be called
        // after creation, and a later call replaces the earlier action.
        press->onLongPress.AddListener([self] {
            if (PanelReadSetting* p = self.Get())
                if (p->mHoldAction) p->mHoldAction();
        });
    }
}

void PanelReadSetting::SetHoldListener(std::function<void()> action) {
    mHoldAction = std::move(action);
}

void PanelReadSetting::ShowJumpButton(bool show) {
    if (mBtnTest) mBtnTest->node()->SetActive(show);
}

// Starts from the picture's present alpha, so a fade that follows an unfinished one begins where
// the picture stands. Red, green and blue are kept.
void PanelReadSetting::FadeOpenButton(float alpha, float duration) {
    Eng::Ref<Eng::Image> image(mOpenImage);
    if (!image) return;
    Eng::Tween::To([image] { return image ? image->color.a : 1.0f; },
                   [image](float a) {
                       if (image) image->SetColor(image->color.WithAlpha(a));
                   },
                   alpha, duration);
}

void PanelReadSetting::OnOpenClick() {
    if (mActionOpen) mActionOpen(false);
    Eng::Ref<PanelReadSetting> self(this);
    auto data = std::make_shared<UIEscPanelData>();
    data->OnStartHide = [self] {
        if (PanelReadSetting* p = self.Get()) p->FadeOpenButton(1, 0.2f);
    };
    data->OnStartShow = [self] {
        if (PanelReadSetting* p = self.Get()) p->FadeOpenButton(0, 0.1f);
    };
    // Sets full white with alpha 1 at once, whatever alpha the fades have left.
    data->OnClose = [self] {
        PanelReadSetting* p = self.Get();
        if (p && p->mOpenImage) p->mOpenImage->SetColor(Eng::Color::White());
    };
    UIManager::Open(UIEscPanelData::PanelName, data, Eng::UILayer::Common, true);
}

}  // namespace Qel
