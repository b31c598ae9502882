// ScreenBlurEffect: requests forwarded to the engine's screen blur.
#include "src/core/blur/ScreenBlurEffect.h"

#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/effects/ScreenBlur.h"

namespace Qel {

// Turns each request into a call on the engine's shared screen blur, keeping only the last
// parameters here; the state queries read the engine, not this object.
void ScreenBlurEffect::EnableBlurRender(BlurType type, const Eng::BlurData* data, Callback callback) {
    // Copied by value, so the caller's data need not outlive the call.
    mData = data ? *data : Eng::SCREEN_BLUR_DEFAULTS;
    // The continuous type has no use for the callback and drops it.
    if (type == BlurType::Normal)
        Eng::ScreenBlur::EnableContinuous(mData);
    else
        Eng::ScreenBlur::RequestScreenshot(mData, std::move(callback));
}

void ScreenBlurEffect::DisableBlurRender() {
    Eng::ScreenBlur::Disable();
}

bool ScreenBlurEffect::render_blur_effect() const {
    return Eng::ScreenBlur::ContinuousEnabled();
}

bool ScreenBlurEffect::render_blur_screenShot() const {
    return Eng::ScreenBlur::PendingCount() > 0;
}

}  // namespace Qel
