// ShellUI: the shared screens opened by name.
#include "src/core/shell/ShellUI.h"

#include "src/core/UIManager.h"
#include "src/core/panels/UIMaskPanelData.h"

namespace Qel {

// Each call packs its arguments into a new data record and hands it to UIManager under that
// record's PanelName, on the popup layer; toasts go to IToastService instead. Popup callers may
// pass a ready record, and a null one is replaced by a default before the open.
void ShowPopup(std::shared_ptr<UIPopupCommonData> data) {
    if (!data) data = std::make_shared<UIPopupCommonData>();
    UIManager::Open(UIPopupCommonData::PanelName, std::move(data), Eng::UILayer::Popup);
}

// The builder runs before the open, so the panel starts with its values; fields it leaves alone,
// or an empty builder, keep the defaults.
void ShowPopup(const std::function<void(UIPopupCommonData&)>& builder) {
    auto data = std::make_shared<UIPopupCommonData>();
    if (builder) builder(*data);
    ShowPopup(std::move(data));
}

void ShowPopupExit(std::shared_ptr<UIPopupExitData> data) {
    if (!data) data = std::make_shared<UIPopupExitData>();
    UIManager::Open(UIPopupExitData::PanelName, std::move(data), Eng::UILayer::Popup);
}

void ShowToast(const std::string& text, float time) {
    IToastService::Show(text, time);
}

void ShowErrorToast(int code, const std::string& msg) {
    // Code 5 with "Failed" gives "Failed(5)"; an empty message still gives "(5)", so the text is
    // never empty.
    IToastService::Show(msg + "(" + std::to_string(code) + ")");
}

void ShowMask() {
    UIManager::Open(UIMaskPanelData::PanelName, std::make_shared<UIMaskPanelData>(), Eng::UILayer::Popup);
}

void HideMask() {
    // Shows are not counted: one call closes the mask by name, and with no mask open nothing
    // happens.
    if (UIManager::IsOpen(UIMaskPanelData::PanelName)) UIManager::Close(UIMaskPanelData::PanelName);
}

void ShowTransition(std::function<void()> doneAction, eTranType type, bool msgHide) {
    auto data = std::make_shared<UITransitionPanelData>();
    data->DoneAction = std::move(doneAction);
    data->TranType = type;
    data->MsgHide = msgHide;
    // On the popup layer: a screen the done action opens behind the curtain stays behind it.
    UIManager::Open(UITransitionPanelData::PanelName, std::move(data), Eng::UILayer::Popup);
}

void ShowGuide(const std::string& prefabName) {
    auto data = std::make_shared<UIGuidePanelData>();
    data->PrefabName = prefabName;
    UIManager::Open(UIGuidePanelData::PanelName, std::move(data), Eng::UILayer::Popup);
}

}  // namespace Qel
