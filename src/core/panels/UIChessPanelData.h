// The data of the picture sequence a panorama prop of the Chess type opens.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/panels/UIPanelData.h"
#include "src/data/JPanoramaPropInfo.h"

namespace Qel {

class UIChessPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIChessPanel";  // the panel it opens

    // The pictures in order, each with the sound played when it fades in.
    std::vector<std::shared_ptr<JPanoramaPropPicSound>> PicSounds;
    std::function<void()> ActionDone;  // the screen closed, whichever way
};

}  // namespace Qel
