// Platform::UIDevLoginPanel: the desktop's stand-in for the TapTap login dialog: the
// player types a profile name and signs in, or cancels. Closing it any other way counts
// as cancelling, so the caller always hears one answer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "src/core/UIAniPanel.h"

namespace Eng {
class Button;
class InputField;
}  // namespace Eng

namespace Platform {

class UIDevLoginPanelData : public Eng::UIPanelData {
public:
    std::function<void(const std::string& profileName)> OnSignIn;  // a name was given
    std::function<void()> OnCancel;                                // the player gave up
};

class UIDevLoginPanel : public Qel::UIAniPanel {
public:
    static constexpr const char* Name = "UIDevLoginPanel";

    Eng::InputField* IFName = nullptr;  // profile name
    Eng::Button* BtnLogin = nullptr;    // sign in
    Eng::Button* BtnCancel = nullptr;   // give up

    Qel::eShowAniType ShowAniType() const override { return Qel::eShowAniType::Fade; }

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnClose() override;

private:
    void Answer(bool signIn);
    std::shared_ptr<UIDevLoginPanelData> mData;  // the request being answered
};

}  // namespace Platform
