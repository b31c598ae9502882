// BlurEffectManager: the one place panels ask for blurred copies of the screen or switch
// the continuous camera blur. Only the UI camera carries a blur effect; a request for any
// other camera does nothing.
#pragma once

#include "src/core/blur/ScreenBlurEffect.h"

namespace Qel {

class BlurEffectManager {
public:
    // Lazily created on first use, for the whole process.
    static BlurEffectManager& Instance();

    // One blurred copy of the next rendered frame for `callback` (a new render texture
    // the callback owns). Nothing happens when use_ui_camera is false.
    void EnableBlurScreenshot(bool use_ui_camera, const Eng::BlurData* data,
                              ScreenBlurEffect::Callback callback);
    // The continuous blur on / off; off also cancels pending copies.
    void EnableBlurCameraEffect(bool use_ui_camera, const Eng::BlurData* data);
    void DisabledBlurCameraEffect(bool use_ui_camera);

    ScreenBlurEffect ui_blur_effect;  // the effect of the UI camera

private:
    BlurEffectManager() = default;
};

}  // namespace Qel
