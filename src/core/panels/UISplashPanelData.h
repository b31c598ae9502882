// The data of the splash screen (UISplashPanel): it carries nothing.
#pragma once

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UISplashPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UISplashPanel";  // the panel it opens
};

}  // namespace Qel
