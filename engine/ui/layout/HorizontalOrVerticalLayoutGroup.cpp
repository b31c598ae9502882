// Row and column layout.
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/scene/Node.h"
#include "engine/scene/layout/LayoutUtility.h"

namespace Eng {

// Lines children up along one axis and treats each child on its own across it. CalcAlongAxis adds
// the child sizes up to the group's totals, and SetChildrenAlongAxis shares out the real size by
// those stored totals, so each axis must be calculated before it is laid out. Both read children
// through GetChildSizes, where a child the group does not control counts with its current size
// delta. Force expand then gives such a child a larger slot, not a larger size.
void HorizontalOrVerticalLayoutGroup::GetChildSizes(Node* child, int axis, bool controlSize, bool forceExpand,
                                                    float& min, float& preferred, float& flexible) const {
    if (!controlSize) {
        const Vec2 sd = child->Transform().SizeDelta();
        min = axis == 0 ? sd.x : sd.y;
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const float combinedPadding = axis == 0 ? padding.Horizontal() : padding.Vertical();
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True when this axis runs across the line of children: the height of a row or the width of a
    // column.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const auto& children = RectChildren();
    for (Node* child : children) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        if (alongOtherAxis) {
            // Across the line the largest child decides; along it the sizes add up.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + spacing;
            totalPreferred += preferred + spacing;
            totalFlexible += flexible;
        }
    }
    if (!alongOtherAxis && !children.empty()) {
        // The loop counted a spacing after every child, but the last has none: 3 children of 50
        // with spacing 10 give 180 - 10 = 170, plus padding.
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    // Keeps the preferred total at or above the minimum, so the interpolation in
    // SetChildrenAlongAxis never divides by a negative range.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    ApplySelfFitter(axis);
    const float size = RectSize(axis);
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float alignment = AlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const auto& children = RectChildren();
    const int count = int(children.size());
    // Reversal only changes which child takes which slot; positions still run from the left or
    // top.
    auto childAt = [&](int i) { return children[reverseArrangement ? count - 1 - i : i]; };

    if (alongOtherAxis) {
        const float innerSize = size - (axis == 0 ? padding.Horizontal() : padding.Vertical());
        for (int i = 0; i < count; ++i) {
            Node* child = childAt(i);
            float min, preferred, flexible;
            GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
            // The child takes the inner size within its limits: with 200 inside, a minimum of 50
            // and a preferred size of 120, it gets 120, or 200 when flexible.
            const float required =
                std::clamp(innerSize, min, flexible > 0 ? std::max(min, size) : std::max(min, preferred));
            const float start = StartOffset(axis, required);
            if (controlSize) {
                SetChildAlongAxis(child, axis, start, required);
            } else {
                const Vec2 sd = child->Transform().SizeDelta();
                // An uncontrolled child keeps its size and is aligned in its slot: 80 in a slot of
                // 200, centred, starts 60 in.
                const float offsetInCell = (required - (axis == 0 ? sd.x : sd.y)) * alignment;
                SetChildAlongAxis(child, axis, start + offsetInCell);
            }
        }
        return;
    }

    float pos = axis == 0 ? padding.left : padding.top;
    float itemFlexibleMultiplier = 0;
    const float surplus = size - TotalPreferred(axis);
    if (surplus > 0) {
        // With no flexible child the whole block is aligned; StartOffset adds the padding itself,
        // so it is taken off here. Otherwise the surplus is split by flexible size: 90 spare over
        // a total of 3 gives 30 per unit.
        if (TotalFlexible(axis) == 0)
            pos = StartOffset(axis,
                              TotalPreferred(axis) - (axis == 0 ? padding.Horizontal() : padding.Vertical()));
        else
            itemFlexibleMultiplier = surplus / TotalFlexible(axis);
    }
    float minMaxLerp = 0;
    // Below the preferred total, each child moves from minimum to preferred by the same fraction:
    // totals of 100 and 300 in a size of 200 give 0.5. The test prevents a division by zero.
    if (TotalMin(axis) != TotalPreferred(axis))
        minMaxLerp = Mathf::Clamp01((size - TotalMin(axis)) / (TotalPreferred(axis) - TotalMin(axis)));
    for (int i = 0; i < count; ++i) {
        Node* child = childAt(i);
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        float childSize = Mathf::LerpUnclamped(min, preferred, minMaxLerp);
        childSize += flexible * itemFlexibleMultiplier;
        if (controlSize) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            const Vec2 sd = child->Transform().SizeDelta();
            const float offsetInCell = (childSize - (axis == 0 ? sd.x : sd.y)) * alignment;
            SetChildAlongAxis(child, axis, pos + offsetInCell);
        }
        // Advances by the slot, not by the child's own size, so neighbours do not close up around
        // an uncontrolled child.
        pos += childSize + spacing;
    }
}

}  // namespace Eng
