// The data of the clear puzzle a panorama prop opens: the picture to rub clear and what
// happens once the player closes it sharp.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIClearPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIClearPanel";  // the panel it opens
    std::string PicUrl;                                       // texture resource name of the picture
    std::function<void()> ActionDone;                         // closed after the picture became sharp
};

}  // namespace Qel
