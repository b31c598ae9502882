// AxisControl: direction, value changes and the drag plumbing of axis-valued selectables.
#include "engine/ui/selectables/AxisControl.h"

#include "engine/scene/Node.h"

namespace Eng {

int AxisControl::Axis() const {
    return (mDirection == Direction::LeftToRight || mDirection == Direction::RightToLeft) ? 0 : 1;
}

bool AxisControl::Reversed() const {
    return mDirection == Direction::RightToLeft || mDirection == Direction::TopToBottom;
}

void AxisControl::Set(float v, bool notify) {
    const float c = ClampValue(v);
    // Compared after ClampValue, so input that snaps to the stored value causes no redraw and no
    // event, even through SetValue.
    if (c == mValue) return;
    mValue = c;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(mValue);
}

void AxisControl::SetDirection(Direction d) {
    mDirection = d;
    UpdateVisuals();
}

void AxisControl::OnDrag(PointerEventData& e) {
    if (!IsInteractable()) return;
    UpdateDrag(e);
}

Vec2 AxisControl::OffsetFromHandleCentre(const RectTransform& area, const Node& handle, Vec2 worldPoint) {
    const Vec2 local = area.InverseTransformPoint(worldPoint);
    // The rect's centre goes from the handle's local space to world space and then into the
    // area's, so both points share one space when subtracted, wherever the handle's pivot sits.
    const Vec2 centre =
        area.InverseTransformPoint(handle.Transform().TransformPoint(handle.Transform().GetRect().Center()));
    return Vec2{local.x - centre.x, local.y - centre.y};
}

}  // namespace Eng
