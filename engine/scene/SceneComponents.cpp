// Template registration of the scene layer's components.
#include "engine/scene/SceneComponents.h"

#include "engine/scene/CanvasGroup.h"
#include "engine/scene/template/ComponentRegistry.h"

namespace Eng {

// Ties the template name "CanvasGroup" and four field names to the class through pointers to
// members, so the strings templates use stay fixed when a C++ member is renamed.
void RegisterSceneComponents() {
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

}  // namespace Eng
