// The data of the pause menu: what the opener wants to hear of its showing and closing.
#pragma once

#include <functional>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIEscPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIEscPanel";  // the panel it opens

    std::function<void()> OnStartShow;  // the menu starts showing (may be null)
    std::function<void()> OnStartHide;  // the menu starts hiding (may be null)
    std::function<void()> OnClose;      // the menu closed (may be null)
    bool FromPanorama = false;          // opened over a panorama scene
};

}  // namespace Qel
