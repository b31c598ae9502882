// Canvas-group queries: walk from a node up to the root (or to a group that
// ignores its parents), combining the enabled groups on the way.
#include "engine/scene/CanvasGroup.h"

#include "engine/scene/Node.h"

namespace Eng {

float CanvasGroup::GroupAlpha(const Node* node) {
    float alpha = 1.0f;
    for (const Node* n = node; n; n = n->Parent()) {
        for (auto* g : n->GetComponents<CanvasGroup>()) {
            if (!g->IsEnabled()) continue;
            alpha *= g->alpha;
            if (g->ignoreParentGroups) return alpha;
        }
    }
    return alpha;
}

bool CanvasGroup::GroupsAllowInteraction(const Node* node) {
    for (const Node* n = node; n; n = n->Parent()) {
        for (auto* g : n->GetComponents<CanvasGroup>()) {
            if (!g->IsEnabled()) continue;
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

bool CanvasGroup::GroupsAllowRaycast(const Node* node) {
    for (const Node* n = node; n; n = n->Parent()) {
        for (auto* g : n->GetComponents<CanvasGroup>()) {
            if (!g->IsEnabled()) continue;
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

}  // namespace Eng
