// The notebook and the settings as the home screen opens them: their names and data
// records. The panels themselves come with their own screens.
#pragma once

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UINotePanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UINotePanel";  // the panel it opens
    bool ShowRole = true;                                    // open on the roles page (else the archive)
    bool FromHome = false;                                   // opened from the home screen
};

class UISettingPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UISettingPanel";  // the panel it opens
    bool FromHome = false;                                      // opened from the home screen
};

}  // namespace Qel
