// ScreenBlurEffect: the blur effect of the UI camera as the game sees it. The engine half,
// Eng::ScreenBlur, queues the requests and the renderer serves them at the next frame it
// draws (headless runs hand out blank copies), so two requests in one frame each get a copy.
// The effect is "enabled" only between a request and the frame that serves it, or while
// the continuous blur is on.
#pragma once

#include <functional>
#include <memory>

#include "engine/gfx/effects/BlurData.h"
#include "src/core/blur/BlurType.h"

namespace Eng {
class RenderTexture;
}

namespace Qel {

class ScreenBlurEffect {
public:
    using Callback = std::function<void(std::shared_ptr<Eng::RenderTexture>)>;

    // Takes the parameters from `data` (the screen defaults when null), sets the flag of
    // `type` and keeps `callback` (screenshot type); the blur happens at the next frame.
    void EnableBlurRender(BlurType type, const Eng::BlurData* data, Callback callback);
    // Switches the continuous blur off and cancels every pending copy.
    void DisableBlurRender();

    bool render_blur_effect() const;      // the continuous blur is on
    bool render_blur_screenShot() const;  // a copy is waiting for the next frame
    bool enabled() const { return render_blur_effect() || render_blur_screenShot(); }
    // The parameters of the last request.
    const Eng::BlurData& CurrentData() const { return mData; }

private:
    Eng::BlurData mData;  // parameters of the last request
};

}  // namespace Qel
