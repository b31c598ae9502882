// Eng::Scrollbar: a handle inside a track whose position is a value 0..1 and whose
// length is the visible share (size). Scroll views drive it and listen to it.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

namespace Eng {

class Node;

class Scrollbar : public Selectable,
                  public IInitializePotentialDragHandler,
                  public IBeginDragHandler,
                  public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    // Invoked with the new value whenever it changes.
    Event<float> onValueChanged;
    // The handle; its parent is the track the value is measured along.
    Ref<Node> handleRect;

    float Value() const { return mValue; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // Handle length as a share of the track, 0..1.
    float Size() const { return mSize; }
    void SetSize(float s);
    // 0 or 1: continuous; n > 1: the value snaps to n evenly spaced positions.
    int NumberOfSteps() const { return mSteps; }
    void SetNumberOfSteps(int n);
    Direction GetDirection() const { return mDirection; }
    void SetDirection(Direction d);

    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override {}
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

protected:
    void OnEnable() override;
    void OnRectTransformDimensionsChange() override { UpdateVisuals(); }

private:
    void Set(float v, bool notify);
    float Snap(float v) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    int Axis() const;
    bool Reversed() const;

    float mValue = 0;                               // 0..1
    float mSize = 0.2f;                             // 0..1
    int mSteps = 0;                                 // snapping steps, 0 = none
    Direction mDirection = Direction::LeftToRight;  // where value 1 is
    Vec2 mOffset{0, 0};                             // pointer offset from the handle centre during a drag
};

}  // namespace Eng
