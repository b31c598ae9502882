// UIBlurElement: a blurred backdrop for an element inside a panel, built like the panel's
// (UIBlurPanel) except that an element whose first child is already the "blur_bg" of an
// earlier opening is simply shown again and keeps its old copy. The copy is released when
// the element is destroyed.
#pragma once

#include <memory>

#include "src/core/UIElementExt.h"
#include "src/core/blur/BlurType.h"

namespace Eng {
class Node;
class RawImage;
class RenderTexture;
}  // namespace Eng

namespace Qel {

class UIBlurElement : public UIElementExt {
public:
    bool need_blur_bg = false;                       // the derived element wants a backdrop
    bool use_ui_blur = true;                         // blur through the UI camera
    BlurType blur_type = BlurType::ScreenShot;       // one copy (Normal: the continuous blur)
    Eng::Node* bg_obj = nullptr;                     // the backdrop node, the element's first child
    Eng::RawImage* bg_raw = nullptr;                 // its raw image
    std::shared_ptr<Eng::RenderTexture> blur_bg_rt;  // the blurred copy shown

    // Builds the backdrop, or shows the element again over the one it already has.
    void ShowBlur();
    // Receives the blurred copy: keeps and shows it and shows the element again.
    virtual void SetBlurImage(std::shared_ptr<Eng::RenderTexture> rt);

protected:
    void OnDestroy() override;

private:
    bool mContinuousOn = false;  // this element switched the continuous blur on
};

}  // namespace Qel
