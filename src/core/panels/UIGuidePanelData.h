// The data of the first-time guide: which built-in guide picture to show.
#pragma once

#include <string>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIGuidePanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIGuidePanel";  // the panel it opens
    // The built-in guide pictures.
    static inline const std::string GUIDE_PANORAMA = "guide_panorama";
    static inline const std::string GUIDE_DOOR = "guide_door";
    static inline const std::string GUIDE_WOOD = "guide_wood";

    std::string PrefabName;  // name of the guide picture
};

}  // namespace Qel
