// PaneReadEffect: the screen transition of the reading panel (view "PanelEffect"): slow
// and fast fades to white or black, a white or black screen pushed across, and two black
// bars closing or opening like eyelids. CanNextAction runs when the screen is covered (at
// once for the fast kinds and the opening bars); the panel hides when the last tween ends.
#pragma once

#include "src/core/MsgUIEffect.h"
#include "src/core/UIElementExt.h"

namespace Eng {
class Image;
}

namespace Qel {

class PaneReadEffect : public UIElementExt {
public:
    static constexpr const char* Name = "PaneReadEffect";      // component name
    static constexpr const char* View = "PanelEffect";         // view name in the reading template
    static constexpr const char* TWEEN_ID = "PaneReadEffect";  // id of the running transition
    static constexpr float MOVE = 1.5f;                        // one fade or slide
    static constexpr float HOLD = 0.3f;                        // pause while the screen is covered

    // Keeps the message, shows the panel and starts the transition.
    virtual void ShowEffect(const MsgUIEffect& msg);

    Eng::Image* mIVBack = nullptr;   // the covering image
    Eng::Image* mIVFront = nullptr;  // the second bar
    MsgUIEffect mMsg;                // the transition running

private:
    void FindParts();
    void Play();
    void Hide();
    void Next();
};

}  // namespace Qel
