// InstallPanorama: makes the panorama's components known to the template loader (the scene
// root, the toolbar item, the scene video) and registers the prop panels with the panel manager.
#pragma once

namespace Qel {

void InstallPanorama();

}  // namespace Qel
