// InstallHomeUI: start-up wiring of the home screen, the chapter list and the chapter
// description: registers them with the panel manager.
#pragma once

namespace Qel {

// Call once before GameEntry runs (with InstallShellUI).
void InstallHomeUI();

}  // namespace Qel
