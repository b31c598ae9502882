// Eng::AxisControl: the base of the selectables whose value lies along one axis of their
// rect (Slider, Scrollbar): the direction, the value with its change event, the handle and
// the drag plumbing. The kinds give the value rule, the visuals and the drag mapping.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "engine/ui/selectables/Selectable.h"

namespace Eng {

class Node;
class RectTransform;

class AxisControl : public Selectable,
                    public IInitializePotentialDragHandler,
                    public IBeginDragHandler,
                    public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    // Invoked with the new value whenever it changes.
    Event<float> onValueChanged;
    // The handle, placed at the value inside its parent (may be null).
    Ref<Node> handleRect;

    float Value() const { return mValue; }
    // Passed through the kind's value rule; invokes onValueChanged when the stored value changes.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    Direction GetDirection() const { return mDirection; }
    void SetDirection(Direction d);

    void OnInitializePotentialDrag(PointerEventData& e) override {}
    void OnBeginDrag(PointerEventData& e) override {}
    void OnDrag(PointerEventData& e) override;

protected:
    void OnRectTransformDimensionsChange() override { UpdateVisuals(); }

    // The value the kind stores for `v` (clamped, snapped, rounded).
    virtual float ClampValue(float v) const = 0;
    // Places the handle (and any fill) at the current value.
    virtual void UpdateVisuals() = 0;
    // Moves the value to the pointer of a drag.
    virtual void UpdateDrag(const PointerEventData& e) = 0;

    void Set(float v, bool notify);
    // 0 for the horizontal directions, 1 for the vertical ones.
    int Axis() const;
    // True where the value grows right to left or top to bottom.
    bool Reversed() const;
    // The offset of a world point from the handle's centre, both in `area`'s local space.
    static Vec2 OffsetFromHandleCentre(const RectTransform& area, const Node& handle, Vec2 worldPoint);

    float mValue = 0;                               // current value, always valid for the kind
    Direction mDirection = Direction::LeftToRight;  // where the far end of the value is
    Vec2 mOffset{0, 0};                             // pointer offset from the handle centre during a drag
};

}  // namespace Eng
