// Eng::CanvasGroup: a component that fades, disables interaction for, or hides from
// raycasts a whole subtree. Alpha multiplies down the tree until a group that
// ignores its parents.
#pragma once

#include "engine/scene/Component.h"

namespace Eng {

class Node;

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;               // multiplied into every graphic below
    bool interactable = true;         // false: selectables below ignore the pointer
    bool blocksRaycasts = true;       // false: nothing below can be hit
    bool ignoreParentGroups = false;  // stop inheriting from groups above

    // Alpha to draw `node` with: the product of enabled groups from the node up
    // to the first group that ignores its parents.
    static float GroupAlpha(const Node* node);
    // False when an enabled group on the way up says interactable = false.
    static bool GroupsAllowInteraction(const Node* node);
    // False when an enabled group on the way up says blocksRaycasts = false.
    static bool GroupsAllowRaycast(const Node* node);
};

}  // namespace Eng
