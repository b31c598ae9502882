// Platform::UILoginPanel: the account login screen over a blurred copy of the screen
// behind it. Its one element, PanelLogin (object "PanelLogin_"), does the work.
#pragma once

#include "src/core/blur/UIBlurPanel.h"

namespace Platform {

class PanelLogin;

class UILoginPanel : public Qel::UIBlurPanel {
public:
    static constexpr const char* Name = "UILoginPanel";

    PanelLogin* PanelLogin_ = nullptr;  // the form

    Qel::eShowAniType ShowAniType() const override { return Qel::eShowAniType::Fade; }

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    // Blurred background, then the fade.
    void OnShow() override;
};

}  // namespace Platform
