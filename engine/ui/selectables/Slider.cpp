// Slider value rules, visuals and pointer handling.
#include "engine/ui/selectables/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace Eng {

float Slider::ClampValue(float v) const {
    // The bounds are sorted first because std::clamp requires low <= high, and a slider may run
    // from a larger minimum to a smaller maximum.
    float c = std::clamp(v, std::min(mMin, mMax), std::max(mMin, mMax));
    if (mWholeNumbers) c = std::round(c);
    return c;
}

void Slider::SetMinValue(float v) {
    mMin = v;
    Set(mValue, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    mMax = v;
    Set(mValue, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    mWholeNumbers = whole;
    Set(mValue, true);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    // Equal ends leave no range to divide by, so the position counts as 0.
    if (std::fabs(mMax - mMin) < 1e-12f) return 0;
    // Also holds for a descending range: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
    return std::clamp((mValue - mMin) / (mMax - mMin), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(mMin + (mMax - mMin) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    const int axis = Axis();
    if (Node* fill = fillRect.Get()) {
        Vec2 amin{0, 0}, amax{1, 1};
        // The fill grows from the end where the value is lowest: at t = 0.25 it spans 0 to 0.25,
        // or 0.75 to 1 when reversed.
        if (Reversed()) {
            (axis == 0 ? amin.x : amin.y) = 1 - t;
        } else {
            (axis == 0 ? amax.x : amax.y) = t;
        }
        fill->Transform().SetAnchors(amin, amax);
    }
    if (Node* handle = handleRect.Get()) {
        Vec2 amin{0, 0}, amax{1, 1};
        // Both anchors along the axis get this one position, so the handle follows a point and is
        // not stretched as the fill is.
        const float at = Reversed() ? 1 - t : t;
        (axis == 0 ? amin.x : amin.y) = at;
        (axis == 0 ? amax.x : amax.y) = at;
        handle->Transform().SetAnchors(amin, amax);
    }
}

// Prefers the handle's parent, since the handle's anchors are fractions of that rect and pointer
// positions must be measured in the same space. The fill's parent and then the slider's own node
// stand in when there is no handle.
Node* Slider::DragArea() const {
    if (Node* h = handleRect.Get())
        if (h->Parent()) return h->Parent();
    if (Node* f = fillRect.Get())
        if (f->Parent()) return f->Parent();
    return node();
}

void Slider::UpdateDrag(const PointerEventData& e) {
    Node* area = DragArea();
    const RectTransform& t = area->Transform();
    const Rect r = t.GetRect();
    const int axis = Axis();
    const float size = axis == 0 ? r.width : r.height;
    if (size <= 0) return;
    Vec2 local = t.InverseTransformPoint(e.position);
    local = Vec2{local.x - mOffset.x, local.y - mOffset.y};
    // Subtracting the rect's origin makes the position relative to the lower end: with r.x = -100,
    // size 200 and local x 50, n is 0.75, and a reversed slider passes on 0.25.
    float n = axis == 0 ? (local.x - r.x) / size : (local.y - r.y) / size;
    n = std::clamp(n, 0.0f, 1.0f);
    SetNormalizedValue(Reversed() ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    // Reset on each accepted press, so a press beside the handle moves the value to the pointer
    // itself without an earlier grab's offset.
    mOffset = Vec2{0, 0};
    // Grabbing the handle keeps it under the finger instead of jumping to the centre.
    if (Node* h = handleRect.Get()) {
        if (h->Transform().ContainsWorldPoint(e.position)) {
            mOffset = OffsetFromHandleCentre(DragArea()->Transform(), *h, e.position);
            // Returning here leaves the value as it is; it changes only once the grabbed handle is
            // dragged.
            return;
        }
    }
    UpdateDrag(e);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Assigned directly instead of through SetValue; it must come before UpdateVisuals, which
    // places the fill and handle from mValue.
    mValue = ClampValue(mValue);
    UpdateVisuals();
}

}  // namespace Eng
