// UIBlurElement: the backdrop of an element.
#include "src/core/blur/UIBlurElement.h"

#include "engine/gfx/RenderTexture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/RawImage.h"
#include "src/core/blur/BlurBackdrop.h"
#include "src/core/blur/BlurEffectManager.h"

namespace Qel {

void UIBlurElement::ShowBlur() {
    if (!need_blur_bg) return;
    if (blur_type == BlurType::Normal) {
        BlurEffectManager::Instance().EnableBlurCameraEffect(use_ui_blur, &BlurBackdrop::BACKDROP_BLUR);
        mContinuousOn = use_ui_blur;
        return;
    }
    Eng::Node* first = node()->ChildCount() > 0 ? node()->Child(0) : nullptr;
    if (first && first->Name() == BlurBackdrop::BG_NAME) {
        // An earlier opening left its backdrop: keep that copy.
        node()->SetActive(true);
        return;
    }
    node()->SetActive(false);
    bg_raw = BlurBackdrop::Create(*node());
    bg_obj = bg_raw->node();
    Eng::Ref<UIBlurElement> self(this);
    BlurEffectManager::Instance().EnableBlurScreenshot(
        use_ui_blur, &BlurBackdrop::BACKDROP_BLUR, [self](std::shared_ptr<Eng::RenderTexture> rt) {
            UIBlurElement* e = self.Get();
            // Gone meanwhile: `rt` is released here.
            if (!e || e->IsDestroyPending() || e->node()->IsDestroyPending()) return;
            e->SetBlurImage(std::move(rt));
        });
}

void UIBlurElement::SetBlurImage(std::shared_ptr<Eng::RenderTexture> rt) {
    blur_bg_rt = std::move(rt);
    if (bg_raw) bg_raw->texture = blur_bg_rt;
    node()->SetActive(true);
}

void UIBlurElement::OnDestroy() {
    // The backdrop node goes with this one (and may already be gone): only our reference
    // is dropped here.
    blur_bg_rt.reset();
    bg_raw = nullptr;
    bg_obj = nullptr;
    if (mContinuousOn) BlurEffectManager::Instance().DisabledBlurCameraEffect(use_ui_blur);
    UIElementExt::OnDestroy();
}

}  // namespace Qel
