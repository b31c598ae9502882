// UIToast: the toast and the toast service.
#include "src/ui/popups/UIToast.h"

#include "engine/core/Routine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "src/core/QelUtils.h"
#include "src/core/UIManager.h"

namespace Qel {

void UIToast::Service::ShowToast(const std::string& text, float time) {
    if (text.empty()) return;
    // A new toast replaces the old one at once.
    if (UIManager::IsOpen(Name)) UIManager::Close(Name);
    auto data = std::make_shared<UIToastData>();
    data->Content = text;
    data->ShowTime = time;
    UIManager::Open(Name, std::move(data), Eng::UILayer::Popup);
}

void UIToast::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
    TvContent = node()->Find<Eng::Text>("TvContent");
}

void UIToast::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
}

void UIToast::OnShow() {
    if (TvContent) TvContent->SetText(mData().Content);
    Routines().StopAll();
    QelUtils::DelayToDo(this, mData().ShowTime, [this] { Close(); });
}

}  // namespace Qel
