// Pending blurred-copy requests and the continuous blur switch.
#include "engine/gfx/effects/ScreenBlur.h"

#include "engine/gfx/RenderTexture.h"

namespace Eng {

namespace {
struct State {
    std::vector<ScreenBlur::Request> requests;  // screenshot copies wanted
    bool continuous = false;                    // blurred frame shown
    BlurData continuousData;                    // its parameters
};
State& S() {
    static State state;
    return state;
}
}  // namespace

void ScreenBlur::RequestScreenshot(const BlurData& data, Callback callback) {
    S().requests.push_back(Request{data, std::move(callback)});
}

void ScreenBlur::EnableContinuous(const BlurData& data) {
    S().continuous = true;
    S().continuousData = data;
}

void ScreenBlur::Disable() {
    S().continuous = false;
    S().requests.clear();
}

bool ScreenBlur::ContinuousEnabled() {
    return S().continuous;
}
int ScreenBlur::PendingCount() {
    return static_cast<int>(S().requests.size());
}

std::vector<ScreenBlur::Request> ScreenBlur::TakeRequests() {
    std::vector<Request> out;
    out.swap(S().requests);
    return out;
}

BlurData ScreenBlur::ContinuousData() {
    return S().continuousData;
}

int ScreenBlur::ServeWithoutGpu(int screenWidth, int screenHeight) {
    std::vector<Request> requests = TakeRequests();
    for (Request& r : requests) {
        const int w = r.data.Reduced(screenWidth), h = r.data.Reduced(screenHeight);
        // A divisor of 0 gives nothing to hand over, as on the GPU path.
        if (w > 0 && h > 0 && r.callback) r.callback(RenderTexture::Create(w, h));
    }
    return static_cast<int>(requests.size());
}

}  // namespace Eng
