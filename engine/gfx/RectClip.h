// Eng::RectClip: clips everything drawn under its node (the node included) to the
// node's world rectangle, and refuses pointer hits outside it: the rectangular
// mask of scroll views. Nested clips intersect. Rotation is ignored: the clip is
// the axis-aligned bounds of the node's world corners.
#pragma once

#include "engine/scene/Component.h"

namespace Eng {

class RectClip : public Component {
public:
    // Extra room around the rect, in UI units (negative shrinks the clip).
    float padding = 0;

    bool IsRaycastLocationValid(Vec2 worldPoint) const override;
};

}  // namespace Eng
