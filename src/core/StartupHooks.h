// StartupHooks: the steps of the start-up sequence whose facilities live in other
// subsystems (the platform bridge, resource creators, the HTTP layer, the content
// panel, the audio module). Each subsystem fills its point before GameEntry runs;
// an empty point is skipped, so the sequence runs with whatever has been built.
#pragma once

#include <functional>
#include <string>

namespace Qel {

struct StartupHooks {
    std::function<void(int fps)> SetTargetFrameRate;  // the engine's frame rate
    std::function<void()> SilenceFrameworkLog;        // the UI framework's own logger off
    std::function<void()> CreateBridge;               // the platform bridge singleton
    // Registers one resource creator; called with "spine", "text", "audioclip", "texture" in that order.
    std::function<void(const std::string& tag)> RegisterResourceCreator;
    std::function<void()> InitResourceFramework;                 // after the creators
    std::function<void(const std::string& addr)> SetServerAddr;  // the HTTP layer's base address
    // The production server address in force (the HTTP layer's Api::OUT_SERVER, chosen at
    // run time); unset: the build setting SERVER_ADDR_OUT.
    std::function<std::string()> OutServerAddr;
    std::function<void(int lineId)> SetLineId;                      // story line of every request
    std::function<void(int debugMode)> SetDebugMode;                // debug flag of every request
    std::function<void()> InitTweens;                               // the tween engine's defaults
    std::function<void(bool enabled)> SetMultiTouch;                // the event system's multi-touch
    std::function<void(int msPerChar)> SetTextSpeed;                // the content panel's typing delay
    std::function<void(float music, float sound)> SetAudioVolumes;  // the audio module's volumes
    std::function<void(const std::string& name)> OpenPanel;         // opens a panel on the common layer

    // The hooks in force.
    static StartupHooks& Get();
};

}  // namespace Qel
