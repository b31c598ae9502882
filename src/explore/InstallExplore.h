// InstallExplore: registers the full-screen picture and video panels with the panel
// manager (the reading screen opens them by name).
#pragma once

namespace Qel {

void InstallExplore();

}  // namespace Qel
