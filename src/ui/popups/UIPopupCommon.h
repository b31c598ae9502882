// UIPopupCommon: the common popup on the popup layer: a title, a text and up to two
// buttons. A button closes the popup first and then runs its action, so an action that
// opens another popup finds this one closed. The full-screen backdrop closes the popup
// without any action when ClickEmptyCanHide is true; otherwise it only blocks taps.
// Three activations of the title open the developer settings (a hidden trigger).
#pragma once

#include <memory>

#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIPopupCommonData.h"

namespace Eng {
class Button;
class Text;
}  // namespace Eng

namespace Qel {

class UIPopupCommon : public UIBasePanel {
public:
    static constexpr const char* Name = UIPopupCommonData::PanelName;
    static constexpr int INNER_SETTING_CLICKS = 3;  // activations of the hidden trigger
    static constexpr const char* INNER_SETTING_PANEL = "UIInnerSettingPanel";  // what it opens

    Eng::Button* BtnClose = nullptr;   // the full-screen backdrop
    Eng::Text* TvTitle = nullptr;      // the title; also the hidden trigger
    Eng::Text* TvContent = nullptr;    // the message
    Eng::Button* BtnCancle = nullptr;  // the left button
    Eng::Button* BtnSure = nullptr;    // the right button
    int clickNum = 0;                  // activations of the hidden trigger so far

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override;
    void OnShow() override;

    // The hidden developer trigger: the third activation opens the developer settings on
    // the common layer, resets the count and closes the popup.
    void OnOpenInnerSettingClick();

    // The popup's data (a default record when it was opened without one of its class).
    const UIPopupFields& mData() const { return *mFields; }

protected:
    // This popup's record out of `data`: its own data class, else a default one.
    virtual std::shared_ptr<UIPopupFields> AcceptData(const std::shared_ptr<Eng::UIPanelData>& data) const;

private:
    void OnButton(bool right);
    Eng::Text* mTvCancle = nullptr;          // label of the left button
    Eng::Text* mTvSure = nullptr;            // label of the right button
    std::shared_ptr<UIPopupFields> mFields;  // what is shown
};

}  // namespace Qel
