// InstallPlatform: start-up wiring of the platform layer: the bridge (also as the HTTP
// layer's IBridgeInfo), the story line and debug flag of requests, the platform
// start-up components (through StartupHooks::CreateBridge), the login, development login
// and ad panels, the desktop SDK layers and analytics, and the rewarded video behind
// GromoreUtils.
#pragma once

namespace Platform {

struct InstallOptions {
    bool interactiveWindow = false;  // a player's window: the start-up sets its window mode
};

// Call once before GameEntry runs (after InstallShellUI).
void InstallPlatform(const InstallOptions& options = {});

// What StartupHooks::CreateBridge runs: the bridge of the run (BridgeVantro unless one is
// in the scene) and the start-up components, on their own root object.
void CreatePlatformObjects();

}  // namespace Platform
