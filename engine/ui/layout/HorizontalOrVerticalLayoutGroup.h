// Eng::HorizontalOrVerticalLayoutGroup: children in one row or column with
// spacing; optionally the group sets their sizes (control child size) and hands
// them the spare room (force expand).
#pragma once

#include "engine/ui/layout/LayoutGroup.h"

namespace Eng {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;                  // between neighbours
    bool childForceExpandWidth = true;  // every child gets a flexible width of at least 1
    bool childForceExpandHeight = true;
    bool childControlWidth = false;  // the group sets the children's widths
    bool childControlHeight = false;
    bool reverseArrangement = false;  // last child first

protected:
    // Totals along `axis`; `isVertical` says which axis the children line up on.
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(Node* child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;
};

}  // namespace Eng
