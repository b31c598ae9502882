// Registration of the reading panel and the walk's sub-panels.
#include "src/reading/InstallReadingPanel.h"

#include "engine/scene/template/ComponentRegistry.h"
#include "src/core/UIManager.h"
#include "src/reading/PaneReadEffect.h"
#include "src/reading/PaneReadEffectAddon.h"
#include "src/reading/PanelReadBackEffect.h"
#include "src/reading/PanelSpine.h"
#include "src/reading/PanelWBEffect.h"
#include "src/reading/UIReadPanel.h"

namespace Qel {

// Registers five sub-panel components under their own Name constants and the reading panel with
// UIManager. It has to run before the reading template is loaded or the panel is opened, because
// both look the classes up.
void InstallReadingPanel() {
    using Eng::ComponentRegistry;
    ComponentRegistry::Register<PanelSpine>(PanelSpine::Name);
    ComponentRegistry::Register<PaneReadEffect>(PaneReadEffect::Name);
    ComponentRegistry::Register<PaneReadEffectAddon>(PaneReadEffectAddon::Name);
    ComponentRegistry::Register<PanelReadBackEffect>(PanelReadBackEffect::Name);
    ComponentRegistry::Register<PanelWBEffect>(PanelWBEffect::Name);
    // The panel goes to UIManager, not the component registry, as it is opened by name.
    UIManager::Register<UIReadPanel>();
}

}  // namespace Qel
