// RectClip: hit refusal outside the clip rect (the drawing side is in the renderer).
#include "engine/gfx/RectClip.h"

#include "engine/scene/Node.h"

namespace Eng {

bool RectClip::IsRaycastLocationValid(Vec2 worldPoint) const {
    if (!IsActiveAndEnabled()) return true;
    Rect r = node()->Transform().WorldRect();
    r.x -= padding, r.y -= padding, r.width += 2 * padding, r.height += 2 * padding;
    return r.Contains(worldPoint);
}

}  // namespace Eng
