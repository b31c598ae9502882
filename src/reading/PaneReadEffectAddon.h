// PaneReadEffectAddon: the add-on effects of the reading panel (white and black shakes,
// the opening eye; view "PanelEffectAddon"), as the walk calls them. Until they are
// drawn, a shown add-on lets reading go on at once.
#pragma once

#include "src/core/MsgUIEffect.h"
#include "src/core/UIElementExt.h"

namespace Qel {

class PaneReadEffectAddon : public UIElementExt {
public:
    static constexpr const char* Name = "PaneReadEffectAddon";  // component name
    static constexpr const char* View = "PanelEffectAddon";     // view name in the reading template
    // Keeps the message and shows the panel; CanNextAction runs when the effect ends.
    virtual void ShowEffect(const MsgUIEffect& msg) {
        if (msg.CanNextAction) msg.CanNextAction();
    }
};

}  // namespace Qel
