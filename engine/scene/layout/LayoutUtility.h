// Eng::LayoutUtility: reads the layout sizes of a node from its ILayoutElement
// components (the highest priority wins; a node without one reports 0).
#pragma once

namespace Eng {

class Node;

class LayoutUtility {
public:
    // axis 0 = horizontal, 1 = vertical
    static float GetMinSize(const Node* node, int axis);
    static float GetPreferredSize(const Node* node, int axis);
    static float GetFlexibleSize(const Node* node, int axis);
};

}  // namespace Eng
