// UIMaskPanel: an empty full-screen panel on the popup layer that blocks touches while a
// request or an animation runs (ShowMask / HideMask).
#pragma once

#include "src/core/UIBasePanel.h"
#include "src/core/panels/UIMaskPanelData.h"

namespace Qel {

class UIMaskPanel : public UIBasePanel {
public:
    static constexpr const char* Name = UIMaskPanelData::PanelName;
};

}  // namespace Qel
