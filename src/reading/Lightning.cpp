// Lightning: the flicker loop, one step per frame.
#include "src/reading/Lightning.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/media/Audio.h"

namespace Qel {

// Runs a three-phase flash loop: Start arms it, Wait draws the next pause, and Advance moves one
// phase step per frame and writes the intensity to the light.
void Lightning::Start() {
    mRunning = TargetLight && Enabled;
    if (mRunning) Wait();
}

void Lightning::Wait() {
    mPhase = 0;
    mWait = Eng::Random::Range(MinWaitTime, MaxWaitTime);
}

void Lightning::Update() {
    Advance(Eng::Time::deltaTime());
}

void Lightning::Advance(float dt) {
    if (!mRunning) return;
    Eng::WeatherOverlay* light = TargetLight.Get();
    if (!light) return;
    switch (mPhase) {
        case 0:
            if (!Enabled) return;
            mWait -= dt;
            if (mWait > 0) return;
            mIntensity = 0;
            if (Sound) Eng::Audio::PlaySound(Sound);
            mPhase = 1;
            break;
        case 1:
            // The step is a share of the remaining distance, capped at 1 so that a long frame
            // cannot overshoot PEAK. With dt 0.02 the share is 0.3, giving 0.12, 0.204, 0.263 and
            // 0.304, which ends the rise.
            mIntensity += (PEAK - mIntensity) * std::min(dt * RISE, 1.0f);
            if (mIntensity >= PEAK_REACHED) mPhase = 2;
            break;
        default:
            mIntensity += (FADE_TO - mIntensity) * std::min(dt * FADE, 1.0f);
            if (mIntensity <= 0) {
                mIntensity = 0;
                if (Enabled)
                    Wait();
                else
                    mRunning = false;
            }
            break;
    }
    light->SetIntensity(mIntensity);
}

}  // namespace Qel
