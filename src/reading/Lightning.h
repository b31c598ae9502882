// Lightning: makes a light flicker for thunderstorm scenes. While Enabled (and only when
// TargetLight is set when it starts) it waits a random time between MinWaitTime and
// MaxWaitTime, puts the light's intensity to 0 and plays Sound, brightens it quickly
// towards 0.4 until it is at least 0.3, then lets it die away towards -0.1 until it is
// gone, and starts again. The light is a weather overlay of kind "light", whose
// brightness is the intensity.
#pragma once

#include <memory>

#include "engine/gfx/WeatherOverlay.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Eng {
class AudioClip;
}

namespace Qel {

class Lightning : public Eng::Component {
public:
    static constexpr float PEAK = 0.4f;          // the flash aims here
    static constexpr float PEAK_REACHED = 0.3f;  // and turns at this
    static constexpr float RISE = 15.0f;         // rise factor per second
    static constexpr float FADE_TO = -0.1f;      // the fade aims below 0, so it ends
    static constexpr float FADE = 3.0f;          // fade factor per second

    Eng::Ref<Eng::WeatherOverlay> TargetLight;  // the light
    bool Enabled = true;                        // the loop runs
    float MinWaitTime = 4;                      // seconds between flashes, at least
    float MaxWaitTime = 12;                     // and at most
    std::shared_ptr<Eng::AudioClip> Sound;      // thunder (may be absent)

    // The flash in progress: 0 waiting, 1 rising, 2 fading.
    int Phase() const { return mPhase; }
    // Moves the loop on by `dt` seconds (Update does it with the game's delta time).
    void Advance(float dt);

protected:
    void Start() override;
    void Update() override;

private:
    void Wait();
    bool mRunning = false;  // started with a light and enabled
    int mPhase = 0;         // see Phase()
    float mWait = 0;        // seconds left before the next flash
    float mIntensity = 0;   // the light's intensity
};

}  // namespace Qel
