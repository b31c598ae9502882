// Eng::VerticalLayoutGroup: children stacked top to bottom.
#pragma once

#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"

namespace Eng {

// Hands all four layout steps to the shared base code, passing axis 0 for horizontal, 1 for
// vertical, and true throughout because the stack runs vertically.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override {
        // Runs before the axis 0 calculation; the vertical step does not repeat it.
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, true);
    }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

}  // namespace Eng
