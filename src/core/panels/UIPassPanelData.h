// The data of the code lock a panorama prop opens: the code, its prompt and what happens
// when the right code has been typed.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIPassPanelData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIPassPanel";  // the panel it opens
    std::string Password;                                    // the code (exact, case-sensitive)
    std::string PasswordTip;                                 // the prompt; "" shows the default one
    std::function<void()> ActionDone;                        // the right code was typed
};

}  // namespace Qel
