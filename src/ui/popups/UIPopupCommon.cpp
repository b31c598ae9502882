// UIPopupCommon: the popup's parts, buttons and hidden trigger.
#include "src/ui/popups/UIPopupCommon.h"

#include <string>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/JLog.h"
#include "src/core/UIManager.h"

namespace Qel {

std::shared_ptr<UIPopupFields> UIPopupCommon::AcceptData(
    const std::shared_ptr<Eng::UIPanelData>& data) const {
    if (auto own = std::dynamic_pointer_cast<UIPopupCommonData>(data)) return own;
    return std::make_shared<UIPopupCommonData>();
}

void UIPopupCommon::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mFields = AcceptData(data);
    Eng::Node* n = node();
    BtnClose = n->Find<Eng::Button>("BtnClose");
    TvTitle = n->Find<Eng::Text>("TvTitle");
    TvContent = n->Find<Eng::Text>("TvContent");
    BtnCancle = n->Find<Eng::Button>("BtnCancle");
    BtnSure = n->Find<Eng::Button>("BtnSure");
    mTvCancle = n->Find<Eng::Text>("BtnCancle/Label");
    mTvSure = n->Find<Eng::Text>("BtnSure/Label");
    // The backdrop stays in place either way so taps never reach the screen behind a
    // popup; it only closes the popup when tapping outside is allowed.
    if (BtnClose)
        BtnClose->onClick->AddListener([this] {
            if (mFields->ClickEmptyCanHide) Close();
        });
    if (BtnCancle) BtnCancle->onClick->AddListener([this] { OnButton(false); });
    if (BtnSure) BtnSure->onClick->AddListener([this] { OnButton(true); });
    if (auto* trigger = n->Find<Eng::Button>("TvTitle"))
        trigger->onClick->AddListener([this] { OnOpenInnerSettingClick(); });
}

void UIPopupCommon::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    // Opened again while open (single instance): the new record replaces the old one.
    mFields = AcceptData(data);
}

void UIPopupCommon::OnShow() {
    const UIPopupFields& d = *mFields;
    if (TvTitle) TvTitle->SetText(d.Title);
    if (TvContent) TvContent->SetText(d.Content);
    if (BtnCancle) {
        BtnCancle->node()->SetActive(d.ShowBtnLeft);
        if (mTvCancle) mTvCancle->SetText(d.BtnLeftText);
    }
    if (BtnSure) {
        BtnSure->node()->SetActive(d.ShowBtnRight);
        if (mTvSure) mTvSure->SetText(d.BtnRightText);
    }
}

void UIPopupCommon::OnButton(bool right) {
    // The action is taken before closing: it runs after the popup is closed.
    std::function<void()> action = right ? mFields->ActionBtnRightClick : mFields->ActionBtnLeftClick;
    Close();
    if (action) action();
}

void UIPopupCommon::OnOpenInnerSettingClick() {
    ++clickNum;
    JLog::I("触发长按" + std::to_string(clickNum), Name);
    if (clickNum < INNER_SETTING_CLICKS) return;
    UIManager::Open(INNER_SETTING_PANEL, nullptr, Eng::UILayer::Common);
    clickNum = 0;
    Close();
}

}  // namespace Qel
