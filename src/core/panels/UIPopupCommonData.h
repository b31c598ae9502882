// The data of the two popups: the common popup (UIPopupCommon) and the quit popup
// (UIPopupExit), which take the same fields with the same defaults but are separate panels.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/panels/UIPanelData.h"

namespace Qel {

// What a popup shows and what its buttons do.
struct UIPopupFields {
    std::string Title = "提示";                 // the title line
    std::string Content;                        // the message
    std::function<void()> ActionBtnLeftClick;   // after the left button closed the popup; may be empty
    std::function<void()> ActionBtnRightClick;  // after the right button closed the popup; may be empty
    bool ClickEmptyCanHide = true;              // a tap outside the box closes the popup
    std::string BtnLeftText = "取消";           // label of the left button
    std::string BtnRightText = "确定";          // label of the right button
    bool ShowBtnLeft = true;                    // the left button is shown
    bool ShowBtnRight = true;                   // the right button is shown
};

class UIPopupCommonData : public Eng::UIPanelData, public UIPopupFields {
public:
    static constexpr const char* PanelName = "UIPopupCommon";  // the panel it opens
};

class UIPopupExitData : public Eng::UIPanelData, public UIPopupFields {
public:
    static constexpr const char* PanelName = "UIPopupExit";  // the panel it opens
};

}  // namespace Qel
