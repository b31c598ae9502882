// UIPropDetailPanel: the prop panel's view (blurred backdrop, picture, name, text, close
// button) without archiving.
#pragma once

#include "src/explore/panorama/UIPropPanel.h"

namespace Qel {

class UIPropDetailPanel : public UIPropPanel {
public:
    static constexpr const char* Name = UIPropDetailPanelData::PanelName;

    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override;

protected:
    bool MayCollect() const override { return false; }
};

}  // namespace Qel
