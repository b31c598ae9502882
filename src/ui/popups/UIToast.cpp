// UIToast: the toast and the toast service.
#include "src/ui/popups/UIToast.h"

#include <algorithm>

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
    if (Eng::Node* box = TvContent ? TvContent->node()->Parent() : nullptr)
        mBoxHeight = box->Transform().SizeDelta().y;
}

void UIToast::OnOpen(std::shared_ptr<Eng::UIPanelData> data) {
    mDataHolder.Set(data);
}

void UIToast::OnShow() {
    if (TvContent) {
        TvContent->SetText(mData().Content);
        // A long text (an ending's) wraps onto more lines than one: the box grows upwards
        // to hold them all, with the margin a one-line toast has.
        if (Eng::Node* box = TvContent->node()->Parent()) {
            const Eng::Vec2 size = box->Transform().SizeDelta();
            const float need = TvContent->PreferredHeight() + BOX_MARGIN;
            box->Transform().SetSizeDelta(Eng::Vec2{size.x, std::max(mBoxHeight, need)});
        }
    }
    Routines().StopAll();
    QelUtils::DelayToDo(this, mData().ShowTime, [this] { Close(); });
}

}  // namespace Qel
