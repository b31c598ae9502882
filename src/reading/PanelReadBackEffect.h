// PanelReadBackEffect: the film bars of the reading panel (view "PanelBackEffect"): a
// black bar slides in at the top and at the bottom, each covering a quarter of the screen,
// and stays while consecutive text items carry the film add-on.
#pragma once

#include "src/core/MsgUIEffect.h"
#include "src/core/UIElementExt.h"

namespace Eng {
class Image;
}

namespace Qel {

class PanelReadBackEffect : public UIElementExt {
public:
    static constexpr const char* Name = "PanelReadBackEffect";      // component name
    static constexpr const char* View = "PanelBackEffect";          // view name in the reading template
    static constexpr const char* TWEEN_ID = "PanelReadBackEffect";  // id of the bars' slide
    static constexpr float IN_DURATION = 2.0f;
    static constexpr float OUT_DURATION = 1.0f;
    static constexpr float BAR_AT = 0.75f;  // bar offset, in screen heights

    // Keeps the message and slides the bars in; CanNextAction runs at once.
    virtual void ShowEffect(const MsgUIEffect& msg);
    // Slides the bars out (nothing while they are not shown).
    virtual void HideEffect();

    Eng::Image* mIVBack = nullptr;   // top bar
    Eng::Image* mIVFront = nullptr;  // bottom bar
    int mCurrMoiveType = 0;          // 1 while the bars are in
    MsgUIEffect mMsg;                // the last message

private:
    void FindParts();
};

}  // namespace Qel
