// UIEscPanelData: the pause menu's data: callbacks around its slide and whether it was
// opened over a panorama scene (the desktop's Escape key).
#pragma once

#include <functional>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIEscPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIEscPanel";  // the panel it opens

    std::function<void()> OnStartShow;  // the menu starts sliding in; may be empty
    std::function<void()> OnStartHide;  // the menu starts sliding out; may be empty
    std::function<void()> OnClose;      // the menu closed; may be empty
    bool FromPanorama = false;          // opened over a panorama scene
};

}  // namespace Qel
