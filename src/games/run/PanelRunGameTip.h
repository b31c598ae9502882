// PanelRunGameTip: the demonstration of stage one's pattern: lines between its points,
// made from the line template and laid from point to point.
#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace Eng {
class Image;
class Node;
}  // namespace Eng

namespace Qel {

class PanelRunGameTip : public Eng::Component {
public:
    Eng::Node* PanelDemoPoint = nullptr;  // the 9 points in number order
    Eng::Node* PanelDemoLine = nullptr;   // the lines; its first child stays
    Eng::Image* mIvDemoLine = nullptr;    // the line template

    // Shows `pattern` (point numbers 1-9); numbers outside the points are skipped.
    void ShowTip(const std::vector<int>& pattern);

protected:
    void Awake() override;
};

}  // namespace Qel
