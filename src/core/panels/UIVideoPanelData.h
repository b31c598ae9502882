// The data of the full-screen video panel (video items of the story).
#pragma once

#include <functional>
#include <string>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIVideoPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIVideoPanel";  // the panel it opens

    bool ShowClose = true;                 // the close button appears after 2 s
    std::string VideoUrl;                  // file name of the video (downloaded first, then packed)
    std::function<void()> ActionComplete;  // the video ended or failed (reading goes on)
};

}  // namespace Qel
