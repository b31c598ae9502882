// The frame clock's step: clamping and scaling happen here once per frame.
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace Eng {

// Turns wall-clock steps into game time held in static members; a new scale takes effect at the
// next Advance, and NaN or infinite scales stop game time.
void Time::SetTimeScale(float scale) {
    sTimeScale = (std::isfinite(scale) && scale > 0) ? scale : 0.0f;
}

void Time::Advance(float realDelta) {
    if (!std::isfinite(realDelta) || realDelta < 0) realDelta = 0;
    const float clamped = std::min(realDelta, MAX_DELTA);
    sUnscaledDeltaTime = clamped;
    sDeltaTime = clamped * sTimeScale;
    sTime += static_cast<double>(sDeltaTime);
    // Uses the unclamped step: a 0.5 s hitch adds 0.5 here.
    sRealTime += static_cast<double>(realDelta);
    ++sFrameCount;
    ++sFrameSerial;
}

void Time::Reset() {
    sTime = 0;
    sRealTime = 0;
    sDeltaTime = 0;
    sUnscaledDeltaTime = 0;
    sTimeScale = 1;
    sFrameCount = 0;
    sResetSerial = sFrameSerial;
}

}  // namespace Eng
