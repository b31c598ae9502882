// Eng::ScreenBlur: requests for blurred copies of the rendered frame. Anyone may
// ask; the renderer serves the requests at the next frame it draws: it blurs the
// UI image (before the post effects), hands each screenshot request its own copy
// and still shows the unblurred frame. The continuous mode shows the blurred image
// instead, every frame, until disabled. Works without GL: requests simply wait.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/gfx/effects/BlurData.h"

namespace Eng {

class RenderTexture;

class ScreenBlur {
public:
    using Callback = std::function<void(std::shared_ptr<RenderTexture>)>;

    // One blurred copy of the next rendered frame.
    static void RequestScreenshot(const BlurData& data, Callback callback);
    // Shows the blurred frame from the next frame on.
    static void EnableContinuous(const BlurData& data);
    // Switches the continuous blur off and cancels pending copies.
    static void Disable();
    static bool ContinuousEnabled();
    static int PendingCount();

    // --- for the renderer and backends without a GPU -----------------------------
    struct Request {
        BlurData data;      // parameters
        Callback callback;  // receives the copy
    };
    // Takes the pending screenshot requests (the queue is then empty).
    static std::vector<Request> TakeRequests();
    static BlurData ContinuousData();
    // For backends without a GPU (the headless loop): hands every pending
    // screenshot request a blank render texture of the size it asked for, so a
    // panel waiting for its backdrop carries on. Returns how many were served.
    static int ServeWithoutGpu(int screenWidth, int screenHeight);
};

}  // namespace Eng
