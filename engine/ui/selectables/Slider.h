// Eng::Slider: a value between a minimum and a maximum set by pressing or dragging
// along the slider; optionally whole numbers only. The fill and handle nodes are
// placed by anchors at the normalised value.
#pragma once

#include "engine/ui/selectables/AxisControl.h"

namespace Eng {

class Slider : public AxisControl {
public:
    // Stretched from the start to the value inside its parent (may be null).
    Ref<Node> fillRect;
    // handleRect (from AxisControl) is anchored at the value inside its parent.

    float MinValue() const { return mMin; }
    float MaxValue() const { return mMax; }
    bool WholeNumbers() const { return mWholeNumbers; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool whole);

    // SetValue clamps to the range and rounds in whole-number mode.
    // The value as 0..1 of the range (0 when the range is empty).
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& e) override;

protected:
    void OnEnable() override;
    float ClampValue(float v) const override;
    void UpdateVisuals() override;
    // Moves the value to the pointer, keeping the offset from a grabbed handle.
    void UpdateDrag(const PointerEventData& e) override;

private:
    // The node whose rect the drag is measured in.
    Node* DragArea() const;

    float mMin = 0;              // lower end
    float mMax = 1;              // upper end
    bool mWholeNumbers = false;  // values snap to integers
};

}  // namespace Eng
