// PanelReadBackEffect: the film bars of the reading panel (view "PanelBackEffect"), as the
// walk calls it. Until the bars are drawn, showing them lets reading go on at once.
#pragma once

#include "src/core/MsgUIEffect.h"
#include "src/core/UIElementExt.h"

namespace Qel {

class PanelReadBackEffect : public UIElementExt {
public:
    static constexpr const char* Name = "PanelReadBackEffect";  // component name
    static constexpr const char* View = "PanelBackEffect";      // view name in the reading template
    // Keeps the message and shows the bars; CanNextAction runs once they are in.
    virtual void ShowEffect(const MsgUIEffect& msg) {
        if (msg.CanNextAction) msg.CanNextAction();
    }
    // Slides the bars out (nothing while they are not shown).
    virtual void HideEffect() {}
};

}  // namespace Qel
