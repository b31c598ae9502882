// The data of the jigsaw puzzle a panorama prop of the Jigsaw type opens.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/panels/UIPanelData.h"
#include "src/data/JPanoramaPropInfo.h"

namespace Qel {

class UIJigsawPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIJigsawPanel";  // the panel it opens

    // The prop's pictures; the first entry's picture is the one cut into tiles.
    std::vector<std::shared_ptr<JPanoramaPropPicSound>> PicSounds;
    std::function<void()> ActionDone;  // solved or skipped (not called on a plain close)
};

}  // namespace Qel
