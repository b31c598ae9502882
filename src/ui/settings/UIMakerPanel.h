// UIMakerPanel: the credits page (the team, the demo story's authors and the licences of
// the libraries and fonts shipped with the game), with a back button.
#pragma once

#include <memory>

#include "src/core/UIAniPanel.h"

namespace Eng {
class Button;
}

namespace Qel {

class UIMakerPanel : public UIAniPanel {
public:
    static constexpr const char* Name = "UIMakerPanel";

    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }

    Eng::Button* mBtnBack = nullptr;  // closes the page

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
};

}  // namespace Qel
