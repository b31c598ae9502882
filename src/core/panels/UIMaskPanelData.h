// The data of the input mask: none; the mask only blocks touches while it is open.
#pragma once

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIMaskPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIMaskPanel";  // the panel it opens
};

}  // namespace Qel
