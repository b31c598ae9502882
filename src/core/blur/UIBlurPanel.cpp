// UIBlurPanel: the backdrop of a panel.
#include "src/core/blur/UIBlurPanel.h"

#include "engine/gfx/RenderTexture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/images/RawImage.h"
#include "src/core/blur/BlurBackdrop.h"
#include "src/core/blur/BlurEffectManager.h"

namespace Qel {

void UIBlurPanel::ShowBlur() {
    if (!need_blur_bg) return;
    if (blur_type == BlurType::Normal) {
        BlurEffectManager::Instance().EnableBlurCameraEffect(use_ui_blur, &BlurBackdrop::BACKDROP_BLUR);
        mContinuousOn = use_ui_blur;
        return;
    }
    // Inactive while the copy is taken, so the copy shows the screen behind the panel.
    node()->SetActive(false);
    if (!bg_obj) {
        bg_raw = BlurBackdrop::Create(*node());
        bg_obj = bg_raw->node();
    }
    Eng::Ref<UIBlurPanel> self(this);
    BlurEffectManager::Instance().EnableBlurScreenshot(
        use_ui_blur, &BlurBackdrop::BACKDROP_BLUR, [self](std::shared_ptr<Eng::RenderTexture> rt) {
            UIBlurPanel* p = self.Get();
            // Gone or closed meanwhile: `rt` is released here.
            if (!p || p->IsClosed() || p->node()->IsDestroyPending()) return;
            p->SetBlurImage(std::move(rt));
        });
}

void UIBlurPanel::SetBlurImage(std::shared_ptr<Eng::RenderTexture> rt) {
    blur_bg_rt = std::move(rt);
    if (bg_raw) bg_raw->texture = blur_bg_rt;
    // A panel hidden while it waited stays hidden.
    if (IsShown()) node()->SetActive(true);
}

void UIBlurPanel::ReleaseBlur(bool destroying) {
    // While destroying, the backdrop node goes with the panel (and may already be gone).
    if (bg_raw && !destroying) bg_raw->texture.reset();
    if (destroying) bg_raw = nullptr, bg_obj = nullptr;
    blur_bg_rt.reset();
    if (mContinuousOn) BlurEffectManager::Instance().DisabledBlurCameraEffect(use_ui_blur);
    mContinuousOn = false;
}

void UIBlurPanel::OnClose() {
    ReleaseBlur(false);
    UIIOCPanel::OnClose();
}

void UIBlurPanel::OnDestroy() {
    ReleaseBlur(true);
    UIIOCPanel::OnDestroy();
}

}  // namespace Qel
