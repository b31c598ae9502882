// Eng::Time: the frame clock. Game time is scaled by the time scale; real time is not.
// The frame loop calls Time::Advance once per frame; everything else only reads.
#pragma once

#include <cstdint>

namespace Eng {

class Time {
public:
    // The longest step a single frame may feed to game logic; a hitch longer than this
    // slows the game down instead of letting timers and tweens jump.
    static constexpr float MAX_DELTA = 0.1f;

    // Game time in seconds since start (scaled, starts at 0).
    static float time() { return static_cast<float>(sTime); }
    // Game time with double precision, for deadlines that must not drift in long sessions.
    static double timeAsDouble() { return sTime; }
    // Unscaled real time in seconds since start (the full wall-clock steps, not clamped).
    static float realTime() { return static_cast<float>(sRealTime); }
    static double realTimeAsDouble() { return sRealTime; }
    // Scaled step of this frame: min(realDelta, MAX_DELTA) * timeScale.
    static float deltaTime() { return sDeltaTime; }
    // Unscaled step of this frame, clamped to MAX_DELTA like deltaTime.
    static float unscaledDeltaTime() { return sUnscaledDeltaTime; }
    // Frames advanced since start or the last Reset.
    static int frameCount() { return sFrameCount; }
    // Advances since the process started; never reset, so code can tell frames apart
    // even across Reset() calls in tests.
    static uint64_t frameSerial() { return sFrameSerial; }
    // frameSerial() at the last Reset(): a reset starts a fresh frame boundary.
    static uint64_t resetSerial() { return sResetSerial; }
    static float timeScale() { return sTimeScale; }
    // Negative scales are treated as 0 (time does not run backwards).
    static void SetTimeScale(float scale);

    // One frame step of `realDelta` wall-clock seconds (negative counts as 0).
    static void Advance(float realDelta);
    // Back to the start state (time 0, frame 0, scale 1). For tests.
    static void Reset();

private:
    static inline double sTime = 0;              // scaled game time
    static inline double sRealTime = 0;          // unscaled real time
    static inline float sDeltaTime = 0;          // scaled step of the current frame
    static inline float sUnscaledDeltaTime = 0;  // unscaled, clamped step of the current frame
    static inline float sTimeScale = 1;          // game time per real second
    static inline int sFrameCount = 0;           // frames since start/Reset
    static inline uint64_t sFrameSerial = 0;     // Advance calls since process start
    static inline uint64_t sResetSerial = 0;     // sFrameSerial at the last Reset
};

}  // namespace Eng
