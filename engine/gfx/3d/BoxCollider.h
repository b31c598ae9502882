// Eng::BoxCollider: a box in its node's local 3D space that Viewport3D::Raycast
// picks (panorama props are clicked through it).
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace Eng {

class BoxCollider : public Component {
public:
    Vec3 center{0, 0, 0};   // box centre, local units
    Vec3 size{1, 1, 0.1f};  // box extent, local units
};

}  // namespace Eng
