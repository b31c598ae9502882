// InstallPlatform: start-up wiring of the platform layer: the bridge and the platform
// start-up components (through StartupHooks::CreateBridge), the login, development login
// and ad panels, the desktop SDK layers and the rewarded video behind GromoreUtils.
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
