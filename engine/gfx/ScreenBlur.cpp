// Pending blurred-copy requests and the continuous blur switch.
#include "engine/gfx/ScreenBlur.h"

namespace Eng {

namespace {
// Holds one process-wide state for two independent things: a queue of one-time blur requests, each
// with its callback, and a continuous switch with the settings last given to it.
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

// Waiting requests are dropped without their callbacks being run; continuousData keeps its last
// value.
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
    // The swap empties the queue, so a request made while the caller works through this list waits
    // for the next call.
    std::vector<Request> out;
    out.swap(S().requests);
    return out;
}

BlurData ScreenBlur::ContinuousData() {
    return S().continuousData;
}

}  // namespace Eng
