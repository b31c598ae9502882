// PaneReadEffectAddon: the add-on effects of the reading panel (view "PanelEffectAddon"):
// a short white or black flash, and the eye opening through the mask "Read/wink_pic",
// which lets reading go on at 4.5 s. The mask is dropped when the panel hides.
#pragma once

#include "src/core/MsgUIEffect.h"
#include "src/core/UIElementExt.h"

namespace Eng {
class Image;
}

namespace Qel {

class PaneReadEffectAddon : public UIElementExt {
public:
    static constexpr const char* Name = "PaneReadEffectAddon";      // component name
    static constexpr const char* View = "PanelEffectAddon";         // view name in the reading template
    static constexpr const char* TWEEN_ID = "PaneReadEffectAddon";  // id of the running add-on
    static constexpr const char* WINK_PIC = "Read/wink_pic";        // the eye mask
    static constexpr float FLASH_STEP = 0.2f;                       // the flash step (three in all)
    static constexpr float EYE_GO_ON = 4.5f;                        // reading goes on
    static constexpr float EYE_FADE_AT = 5.5f;                      // the mask starts fading
    static constexpr float EYE_FADE = 1.0f;

    // Keeps the message, shows the panel and starts the add-on.
    virtual void ShowEffect(const MsgUIEffect& msg);
    // The eye mask is loaded.
    bool HasWinkSprite() const;

    Eng::Image* mIVBack = nullptr;  // the flash or the mask
    MsgUIEffect mMsg;               // the add-on running

protected:
    void OnDisable() override;

private:
    void FindParts();
    void Play();
    void Hide();
};

}  // namespace Qel
