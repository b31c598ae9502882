// The data of the toast: a short text that closes itself after its time.
#pragma once

#include <string>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

class UIToastData : public Eng::UIPanelData {
public:
    static constexpr const char* PanelName = "UIToast";  // the panel it opens
    static constexpr float DEFAULT_SHOW_TIME = 1.5f;     // seconds a toast stays by default

    std::string Content;                 // the text shown
    float ShowTime = DEFAULT_SHOW_TIME;  // seconds until the toast closes itself
};

}  // namespace Qel
