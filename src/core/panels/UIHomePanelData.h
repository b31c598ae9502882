// The home screen as the other screens see it: the name it is opened by. Showing the
// home screen opens it (single instance) or brings the open one back.
#pragma once

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIHomePanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIHomePanel";  // the panel it opens
};

// Opens the home screen (single instance) on the common layer, or shows the open one.
// Without a home screen registered the panel manager logs the missing panel.
void ShowHomePanel();

}  // namespace Qel
