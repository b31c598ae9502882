// Platform::UIDevLoginPanel: its parts and its one answer.
#include "src/platform/desktop/UIDevLoginPanel.h"

#include "engine/core/Strings.h"
#include "engine/scene/Node.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/ExtUtils.h"
#include "src/core/shell/ShellUI.h"

namespace Platform {

// Turns the login request held in mData into at most one callback. OnInit hands its data to
// OnOpen, so first opening and reopening take the same path. Answer and OnClose both take the
// request out before calling back, so whichever comes first answers it and the other finds
// nothing.
void UIDevLoginPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    Eng::Node* n = node();
    IFName = n->Find<Eng::InputField>("IFName");
    BtnLogin = n->Find<Eng::Button>("BtnLogin");
    BtnCancel = n->Find<Eng::Button>("BtnCancel");
    if (BtnLogin) ExtUtils::AddListenerWithCD(BtnLogin, [this] { Answer(true); });
    if (BtnCancel) ExtUtils::AddListenerWithCD(BtnCancel, [this] { Answer(false); });
    OnOpen(std::move(data));
}

void UIDevLoginPanel::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    auto own = std::dynamic_pointer_cast<UIDevLoginPanelData>(data);
    // A second request while open: the first one is cancelled, the new one is answered.
    if (mData && own && own != mData && mData->OnCancel) {
        auto old = std::exchange(mData, nullptr);
        old->OnCancel();
    }
    // Data of another type leaves the pending request in place.
    if (own) mData = own;
}

void UIDevLoginPanel::Answer(bool signIn) {
    if (!mData) return;
    std::string name = IFName ? std::string(Eng::Trim(IFName->GetText())) : "";
    // A blank name keeps the panel and its request open for another try; cancelling skips this
    // check.
    if (signIn && name.empty()) {
        Qel::ShowToast("请输入用户名");
        return;
    }
    // Taken before Close, since an OnClose that still found the request would cancel it.
    auto data = std::exchange(mData, nullptr);
    Close();
    if (signIn) {
        if (data->OnSignIn) data->OnSignIn(name);
    } else if (data->OnCancel) {
        data->OnCancel();
    }
}

void UIDevLoginPanel::OnClose() {
    if (auto data = std::exchange(mData, nullptr); data && data->OnCancel) data->OnCancel();
    Qel::UIAniPanel::OnClose();
}

}  // namespace Platform
