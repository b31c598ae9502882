// UIBlurPanel: a panel that sits on a blurred copy of the screen behind it. The derived
// panel sets need_blur_bg and calls ShowBlur when it is shown: the panel goes inactive,
// the next rendered frame (without it) is blurred into a copy, and SetBlurImage puts the
// copy in the "blur_bg" backdrop and shows the panel again. The copy is released when the
// panel closes or is destroyed; a copy that arrives after that is released at once.
#pragma once

#include <memory>

#include "src/core/UIIOCPanel.h"
#include "src/core/blur/BlurType.h"

namespace Eng {
class Node;
class RawImage;
class RenderTexture;
}  // namespace Eng

namespace Qel {

class UIBlurPanel : public UIIOCPanel {
public:
    bool need_blur_bg = false;                       // the derived panel wants a backdrop
    bool use_ui_blur = true;                         // blur through the UI camera
    BlurType blur_type = BlurType::ScreenShot;       // one copy (Normal: the continuous blur)
    Eng::Node* bg_obj = nullptr;                     // the backdrop node, a child of the panel
    Eng::RawImage* bg_raw = nullptr;                 // its raw image
    std::shared_ptr<Eng::RenderTexture> blur_bg_rt;  // the blurred copy shown

    // Builds the backdrop (nothing when need_blur_bg is false).
    void ShowBlur();
    // Receives the blurred copy: keeps and shows it and shows the panel again.
    virtual void SetBlurImage(std::shared_ptr<Eng::RenderTexture> rt);

    // Overrides call the base: it releases the copy.
    void OnClose() override;

protected:
    void OnDestroy() override;

private:
    void ReleaseBlur(bool destroying);
    bool mContinuousOn = false;  // this panel switched the continuous blur on
};

}  // namespace Qel
