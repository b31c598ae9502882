// The data of the transition curtain: the colour, what to do once it is opaque, and
// whether it waits for HideTransition (3024) before fading out.
#pragma once

#include <functional>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

// Colour of the curtain.
enum class eTranType { Black = 0, White = 1 };

class UITransitionPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UITransitionPanel";  // the panel it opens

    std::function<void()> DoneAction;       // runs once the curtain is opaque: swap the screen behind here
    eTranType TranType = eTranType::Black;  // the curtain's colour
    bool MsgHide = false;  // false: fades out by itself; true: stays opaque until HideTransition
};

}  // namespace Qel
