// InstallPanorama: the panorama's template scripts and panels.
#include "src/explore/panorama/InstallPanorama.h"

#include "engine/scene/template/ComponentRegistry.h"
#include "src/core/UIManager.h"
#include "src/explore/panorama/ItemPanoramaProp.h"
#include "src/explore/panorama/PanoramaGameRoot.h"
#include "src/explore/panorama/PanoramaVideoPlayer.h"
#include "src/explore/panorama/UIPropDetailPanel.h"
#include "src/explore/panorama/UIPropPanel.h"

namespace Qel {

// Registers three components under string names for the template loader and two prop panels with
// the panel manager. The strings must match those in the templates, so renaming a class does not
// rename its entry. It has to run before a panorama template is instantiated.
void InstallPanorama() {
    using Eng::ComponentRegistry;
    ComponentRegistry::Register<PanoramaGameRoot>(PanoramaGameRoot::Name);
    ComponentRegistry::Register<ItemPanoramaProp>("ItemPanoramaProp");
    ComponentRegistry::Register<PanoramaVideoPlayer>("PanoramaVideoPlayer");
    UIManager::Register<UIPropPanel>();
    UIManager::Register<UIPropDetailPanel>();
}

}  // namespace Qel
