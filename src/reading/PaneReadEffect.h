// PaneReadEffect: the screen transition of the reading panel (view "PanelEffect"), as the
// walk calls it. Until the transitions themselves are drawn, a shown transition lets
// reading go on at once, so an item with a transition never stops the walk.
#pragma once

#include "src/core/MsgUIEffect.h"
#include "src/core/UIElementExt.h"

namespace Qel {

class PaneReadEffect : public UIElementExt {
public:
    static constexpr const char* Name = "PaneReadEffect";  // component name
    static constexpr const char* View = "PanelEffect";     // view name in the reading template
    // Keeps the message and shows the panel; the transition runs CanNextAction when the
    // screen is covered.
    virtual void ShowEffect(const MsgUIEffect& msg) {
        if (msg.CanNextAction) msg.CanNextAction();
    }
};

}  // namespace Qel
