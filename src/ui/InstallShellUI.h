// InstallShellUI: start-up wiring of the shared screens: registers the popups, the toast,
// the mask, the guide and the curtain with the panel manager, installs the toast as the
// game's IToastService and the panels' resource loader factory.
#pragma once

namespace Qel {

// Call once before GameEntry runs (after InstallResourceFramework).
void InstallShellUI();

}  // namespace Qel
