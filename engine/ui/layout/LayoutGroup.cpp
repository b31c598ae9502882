// Shared layout group machinery.
#include "engine/ui/layout/LayoutGroup.h"

#include "engine/scene/Node.h"
#include "engine/scene/layout/LayoutRebuilder.h"
#include "engine/ui/layout/ContentSizeFitter.h"
#include "engine/ui/layout/LayoutElement.h"

namespace Eng {

// Gathers the children that take part in layout and gives the concrete groups the arithmetic to
// align and place them. CalculateLayoutInputHorizontal rebuilds mChildren, so it must run before
// anything that reads RectChildren. Totals are stored per axis and reported from there until the
// next calculation.
void LayoutGroup::SetDirty() {
    if (node()) LayoutRebuilder::MarkLayoutForRebuild(node());
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
    mChildren.clear();
    for (Node* child : node()->Children()) {
        if (!child->ActiveInHierarchy()) continue;
        bool ignore = false;
        // One active ignoring element is enough, whatever other elements the child has.
        for (LayoutElement* e : child->GetComponents<LayoutElement>())
            if (e->IsActiveAndEnabled() && e->ignoreLayout) ignore = true;
        if (!ignore) mChildren.push_back(child);
    }
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    mTotalMin[axis] = totalMin;
    mTotalPreferred[axis] = totalPreferred;
    mTotalFlexible[axis] = totalFlexible;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(childAlignment);
    // Reads the anchor as a cell in three rows of three: value 5 gives 5 % 3 = 2, so 1 across, and
    // 5 / 3 = 1, so 0.5 down.
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::RectSize(int axis) const {
    const Rect r = node()->Transform().GetRect();
    return axis == 0 ? r.width : r.height;
}

float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required =
        requiredSpaceWithoutPadding + (axis == 0 ? padding.Horizontal() : padding.Vertical());
    const float surplus = RectSize(axis) - required;
    // A width of 300 with padding 10 on each side and a block of 200 leaves 80, so a centred block
    // starts at 10 + 40 = 50. A block too large makes the surplus negative and can start before
    // the edge.
    return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(Node* child, int axis, float pos, float size) {
    RectTransform& t = child->Transform();
    if (size < 0) size = axis == 0 ? t.SizeDelta().x : t.SizeDelta().y;
    t.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos,
                                    size);
}

void LayoutGroup::ApplySelfFitter(int axis) {
    if (ContentSizeFitter* f = node()->GetComponent<ContentSizeFitter>())
        if (f->IsActiveAndEnabled()) f->ApplyAxis(axis);
}

}  // namespace Eng
