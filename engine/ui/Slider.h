// Eng::Slider: a value between a minimum and a maximum set by pressing or dragging
// along the slider; optionally whole numbers only. The fill and handle nodes are
// placed by anchors at the normalised value.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

namespace Eng {

class Node;

class Slider : public Selectable,
               public IInitializePotentialDragHandler,
               public IBeginDragHandler,
               public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    // Invoked with the new value whenever it changes.
    Event<float> onValueChanged;
    // Stretched from the start to the value inside its parent (may be null).
    Ref<Node> fillRect;
    // Anchored at the value inside its parent (may be null).
    Ref<Node> handleRect;

    float MinValue() const { return mMin; }
    float MaxValue() const { return mMax; }
    bool WholeNumbers() const { return mWholeNumbers; }
    Direction GetDirection() const { return mDirection; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool whole);
    void SetDirection(Direction d);

    float Value() const { return mValue; }
    // Clamped to the range and rounded in whole-number mode; invokes
    // onValueChanged when the stored value changes.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The value as 0..1 of the range (0 when the range is empty).
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override {}
    void OnDrag(PointerEventData& e) override;

protected:
    void OnEnable() override;
    void OnRectTransformDimensionsChange() override;

private:
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    void UpdateVisuals();
    // Moves the value to the pointer, keeping the offset from a grabbed handle.
    void UpdateDrag(const PointerEventData& e);
    int Axis() const;
    bool Reversed() const;
    // The node whose rect the drag is measured in.
    Node* DragArea() const;

    float mMin = 0;                                 // lower end
    float mMax = 1;                                 // upper end
    bool mWholeNumbers = false;                     // values snap to integers
    Direction mDirection = Direction::LeftToRight;  // where the maximum is
    float mValue = 0;                               // current value, always valid for the range
    Vec2 mOffset{0, 0};                             // pointer offset from the handle centre while dragging it
};

}  // namespace Eng
