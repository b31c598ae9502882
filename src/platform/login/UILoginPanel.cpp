// Platform::UILoginPanel: finding the form and the backdrop.
#include "src/platform/login/UILoginPanel.h"

#include "engine/scene/Node.h"
#include "src/platform/login/PanelLogin.h"

namespace Platform {

// Reuses the PanelLogin component on the form object, or adds one when the object has none;
// without a "PanelLogin_" object the pointer stays null.
void UILoginPanel::OnInit(std::shared_ptr<Eng::UIPanelData>) {
    if (Eng::Node* form = node()->Find("PanelLogin_")) {
        PanelLogin_ = form->GetComponent<PanelLogin>();
        if (!PanelLogin_) PanelLogin_ = form->AddComponent<PanelLogin>();
    }
}

void UILoginPanel::OnShow() {
    need_blur_bg = true;
    Qel::UIBlurPanel::OnShow();
    ShowBlur();
}

}  // namespace Platform
