// Layout size queries over a node's ILayoutElement components.
#include "engine/scene/layout/LayoutUtility.h"

#include <algorithm>

#include "engine/scene/Node.h"
#include "engine/scene/layout/LayoutInterfaces.h"

namespace Eng {

namespace {

// The value of the highest-priority element that sets it (>= 0); `fallback` otherwise.
template <class F>
float Query(const Node* node, F&& get, float fallback) {
    // With no node there is nothing to ask, so the caller's fallback comes back; all three public
    // getters pass 0.
    if (!node) return fallback;
    int bestPriority = -1000000;
    float best = fallback;
    bool found = false;
    for (auto* e : node->GetComponents<ILayoutElement>()) {
        auto* c = dynamic_cast<Component*>(e);
        // Elements on disabled components or inactive nodes have no say. An element that is not a
        // Component has no such state and is kept.
        if (c && !c->IsActiveAndEnabled()) continue;
        const float v = get(*e);
        // A negative value means "not set" and is dropped before priorities are compared, so it
        // cannot mask a lower element: priority 5 reporting -1 and priority 1 reporting 2 gives 2.
        if (v < 0) continue;
        const int p = e->LayoutPriority();
        if (!found || p > bestPriority) {
            best = v;
            bestPriority = p;
            found = true;
        } else if (p == bestPriority) {
            // Equal priorities take the larger value, so 30 and 50 give 50 in either component
            // order.
            best = std::max(best, v);
        }
    }
    return best;
}

}  // namespace

float LayoutUtility::GetMinSize(const Node* node, int axis) {
    return Query(
        node, [axis](ILayoutElement& e) { return axis == 0 ? e.MinWidth() : e.MinHeight(); }, 0.0f);
}

float LayoutUtility::GetPreferredSize(const Node* node, int axis) {
    // The minimum is a floor: a minimum of 80 with a preferred size of 50 reports 80. The two
    // values may come from different elements.
    const float minimum = GetMinSize(node, axis);
    const float preferred = Query(
        node, [axis](ILayoutElement& e) { return axis == 0 ? e.PreferredWidth() : e.PreferredHeight(); },
        0.0f);
    return std::max(minimum, preferred);
}

float LayoutUtility::GetFlexibleSize(const Node* node, int axis) {
    return Query(
        node, [axis](ILayoutElement& e) { return axis == 0 ? e.FlexibleWidth() : e.FlexibleHeight(); }, 0.0f);
}

}  // namespace Eng
