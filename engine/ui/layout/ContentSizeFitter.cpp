// Content-size fitting.
#include "engine/ui/layout/ContentSizeFitter.h"

#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/layout/LayoutRebuilder.h"
#include "engine/scene/layout/LayoutUtility.h"

namespace Eng {

// Resizes the node to its own minimum or preferred layout size, one axis at a time. SetDirty only
// requests a rebuild; the sizing happens in ApplyAxis, called through the layout interface or by a
// LayoutGroup on the same node.
void ContentSizeFitter::SetDirty() {
    if (node()) LayoutRebuilder::MarkLayoutForRebuild(node());
}

void ContentSizeFitter::ApplyAxis(int axis) {
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) return;
    // A layout group on this node answers with totals from its last calculation, so that must
    // precede this call.
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(node(), axis)
                                                : LayoutUtility::GetPreferredSize(node(), axis);
    RectTransform& t = node()->Transform();
    const float current = axis == 0 ? t.Size().x : t.Size().y;
    // Setting the same size would mark the layout dirty again every frame.
    if (std::fabs(current - size) < 0.001f) return;
    t.SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                size);
}

}  // namespace Eng
