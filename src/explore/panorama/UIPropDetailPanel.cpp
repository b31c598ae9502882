// UIPropDetailPanel: the detail data turned into the prop panel's data.
#include "src/explore/panorama/UIPropDetailPanel.h"

namespace Qel {

void UIPropDetailPanel::OnInit(std::shared_ptr<Eng::UIPanelData> data) {
    auto view = std::make_shared<UIPropPanelData>();
    if (auto detail = std::dynamic_pointer_cast<UIPropDetailPanelData>(data))
        view->propInfo = detail->propInfo;
    UIPropPanel::OnInit(view);
}

}  // namespace Qel
