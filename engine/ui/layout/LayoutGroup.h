// Eng::LayoutGroup: the base of the layout groups. It collects the active children
// that take part in layout, holds padding and child alignment, reports its own
// min/preferred/flexible sizes and places children from the parent's edges.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/text/TextLayout.h"
#include "engine/scene/Component.h"
#include "engine/scene/layout/LayoutInterfaces.h"

namespace Eng {

class Node;

// Space kept free inside the group's rect, in UI units.
struct Padding {
    float left = 0;    // from the left edge
    float right = 0;   // from the right edge
    float top = 0;     // from the top edge
    float bottom = 0;  // from the bottom edge
    float Horizontal() const { return left + right; }
    float Vertical() const { return top + bottom; }
};

class LayoutGroup : public Component, public ILayoutElement, public ILayoutGroup {
public:
    Padding padding;                                    // inner margin
    TextAnchor childAlignment = TextAnchor::UpperLeft;  // where children sit when they do not fill

    // Call after changing a field so the layout runs again.
    void SetDirty();

    void CalculateLayoutInputHorizontal() override;
    float MinWidth() const override { return mTotalMin[0]; }
    float PreferredWidth() const override { return mTotalPreferred[0]; }
    float FlexibleWidth() const override { return mTotalFlexible[0]; }
    float MinHeight() const override { return mTotalMin[1]; }
    float PreferredHeight() const override { return mTotalPreferred[1]; }
    float FlexibleHeight() const override { return mTotalFlexible[1]; }

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }
    void OnTransformChildrenChanged() override { SetDirty(); }

    // Active children without an ignoring LayoutElement, in sibling order.
    const std::vector<Node*>& RectChildren() const { return mChildren; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    float TotalMin(int axis) const { return mTotalMin[axis]; }
    float TotalPreferred(int axis) const { return mTotalPreferred[axis]; }
    float TotalFlexible(int axis) const { return mTotalFlexible[axis]; }
    // Alignment of children along an axis: 0 left/top, 0.5 centre, 1 right/bottom.
    float AlignmentOnAxis(int axis) const;
    // Offset from the left (axis 0) or top (axis 1) edge where a block of
    // `requiredSpaceWithoutPadding` starts under the child alignment.
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
    // Places a child `pos` from the left/top edge along `axis`, with `size`
    // (negative: keep its current size).
    static void SetChildAlongAxis(Node* child, int axis, float pos, float size = -1);
    float RectSize(int axis) const;
    // A fitter on the same node must size the group before the group places its
    // children along that axis.
    void ApplySelfFitter(int axis);

private:
    std::vector<Node*> mChildren;  // refreshed by CalculateLayoutInputHorizontal
    float mTotalMin[2] = {0, 0};   // reported sizes, per axis
    float mTotalPreferred[2] = {0, 0};
    float mTotalFlexible[2] = {-1, -1};
};

}  // namespace Eng
