// BlurEffectManager: forwards to the UI camera's effect.
#include "src/core/blur/BlurEffectManager.h"

namespace Qel {

// Passes blur requests on to the single UI camera effect, choosing the screenshot or continuous
// type; a false camera flag ends each call before the effect is touched.
BlurEffectManager& BlurEffectManager::Instance() {
    static BlurEffectManager manager;
    return manager;
}

void BlurEffectManager::EnableBlurScreenshot(bool use_ui_camera, const Eng::BlurData* data,
                                             ScreenBlurEffect::Callback callback) {
    // The callback is dropped uncalled here, so the caller gets no copy.
    if (!use_ui_camera) return;
    ui_blur_effect.EnableBlurRender(BlurType::ScreenShot, data, std::move(callback));
}

void BlurEffectManager::EnableBlurCameraEffect(bool use_ui_camera, const Eng::BlurData* data) {
    if (!use_ui_camera) return;
    ui_blur_effect.EnableBlurRender(BlurType::Normal, data, nullptr);
}

void BlurEffectManager::DisabledBlurCameraEffect(bool use_ui_camera) {
    if (!use_ui_camera) return;
    ui_blur_effect.DisableBlurRender();
}

}  // namespace Qel
