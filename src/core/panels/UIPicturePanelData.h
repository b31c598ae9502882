// The data of the full-screen picture panel (picture items of the story).
#pragma once

#include <functional>
#include <string>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIPicturePanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIPicturePanel";  // the panel it opens

    bool ShowClose = true;                 // the close button appears after 2 s
    std::string PicUrl;                    // texture resource name of the picture
    std::function<void()> ActionComplete;  // the panel closed (reading goes on)
};

}  // namespace Qel
