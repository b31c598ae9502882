// Eng::Scrollbar: a handle inside a track whose position is a value 0..1 and whose
// length is the visible share (size). Scroll views drive it and listen to it.
#pragma once

#include "engine/ui/selectables/AxisControl.h"

namespace Eng {

class Scrollbar : public AxisControl {
public:
    // handleRect (from AxisControl) is the handle; its parent is the track the value is
    // measured along.

    // Handle length as a share of the track, 0..1.
    float Size() const { return mSize; }
    void SetSize(float s);
    // 0 or 1: continuous; n > 1: the value snaps to n evenly spaced positions.
    int NumberOfSteps() const { return mSteps; }
    void SetNumberOfSteps(int n);

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;

protected:
    void OnEnable() override;
    // 0..1, snapped to the steps.
    float ClampValue(float v) const override;
    void UpdateVisuals() override;
    void UpdateDrag(const PointerEventData& e) override;

private:
    float mSize = 0.2f;  // 0..1
    int mSteps = 0;      // snapping steps, 0 = none
};

}  // namespace Eng
