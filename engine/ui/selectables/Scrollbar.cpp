// Scrollbar value, handle placement and dragging.
#include "engine/ui/selectables/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace Eng {

float Scrollbar::ClampValue(float v) const {
    v = std::clamp(v, 0.0f, 1.0f);
    // With n steps the allowed values are k / (n - 1), so both ends stay reachable: with 5 steps,
    // 0.3 becomes round(1.2) / 4 = 0.25. Testing for more than one step also keeps the divisor
    // above zero.
    if (mSteps > 1) v = std::round(v * (mSteps - 1)) / float(mSteps - 1);
    return v;
}

void Scrollbar::SetSize(float s) {
    mSize = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int n) {
    mSteps = std::max(0, n);
    Set(mValue, true);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    Node* handle = handleRect.Get();
    if (!handle) return;
    Vec2 amin{0, 0}, amax{1, 1};
    // The handle travels only over the part of the track it does not cover. Value 0.25 with size
    // 0.2 gives 0.2, so the handle spans 0.2 to 0.4, or 0.6 to 0.8 when reversed.
    const float movement = mValue * (1 - mSize);
    float lo = movement, hi = movement + mSize;
    if (Reversed()) {
        lo = 1 - movement - mSize;
        hi = 1 - movement;
    }
    (Axis() == 0 ? amin.x : amin.y) = lo;
    (Axis() == 0 ? amax.x : amax.y) = hi;
    handle->Transform().SetAnchors(amin, amax);
}

void Scrollbar::UpdateDrag(const PointerEventData& e) {
    Node* handle = handleRect.Get();
    if (!handle || !handle->Parent()) return;
    const RectTransform& track = handle->Parent()->Transform();
    const Rect r = track.GetRect();
    const int axis = Axis();
    const float length = axis == 0 ? r.width : r.height;
    const float remaining = length * (1 - mSize);
    // A handle that fills the track has no travel, and the division below would be by zero.
    if (remaining <= 0) return;
    const Vec2 local = track.InverseTransformPoint(e.position);
    // Where the handle's lower end would sit with the grabbed point under the pointer.
    const float centre = axis == 0 ? local.x - mOffset.x - r.x : local.y - mOffset.y - r.y;
    // Half the handle length leads from its centre to its lower end. On a track 200 long with size
    // 0.2, 160 remain; a centre at 100 gives start 80 and t 0.5.
    const float start = centre - length * mSize * 0.5f;
    const float t = std::clamp(start / remaining, 0.0f, 1.0f);
    SetValue(Reversed() ? 1 - t : t);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    Node* handle = handleRect.Get();
    if (!handle || handle->Transform().ContainsWorldPoint(e.position)) return;
    // A press on the track pages one handle length towards the pointer.
    const Vec2 inHandle = handle->Transform().InverseTransformPoint(e.position);
    const Rect hr = handle->Transform().GetRect();
    // The sign is taken along the axis in the handle's own space, then flipped when reversed
    // because the value then grows the other way. The 0.1 floor keeps a very short handle paging
    // by a useful amount.
    const float side = Axis() == 0 ? (inHandle.x < hr.x ? -1.0f : 1.0f) : (inHandle.y < hr.y ? -1.0f : 1.0f);
    SetValue(mValue + (Reversed() ? -side : side) * std::max(mSize, 0.1f));
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    // Cleared first, so a drag that began on the bare track centres the handle on the pointer
    // instead of reusing the last grab's offset.
    mOffset = Vec2{0, 0};
    Node* handle = handleRect.Get();
    if (!handle || !handle->Parent()) return;
    if (handle->Transform().ContainsWorldPoint(e.pressPosition))
        mOffset = OffsetFromHandleCentre(handle->Parent()->Transform(), *handle, e.pressPosition);
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

}  // namespace Eng
