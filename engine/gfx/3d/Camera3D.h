// Eng::Camera3D: the perspective camera of a 3D viewport. It sits on a node under
// the viewport; the node's local position, Euler rotation (x pitch, y yaw, z roll,
// degrees, applied z, then x, then y) and the same of its parents up to the
// viewport place it. It looks along its local +z with +y up.
#pragma once

#include "engine/scene/Component.h"

namespace Eng {

class Camera3D : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f;   // distance of the near plane
    float farClip = 1000;    // distance of the far plane

    // Horizontal field of view in degrees for an aspect ratio (width / height).
    float HorizontalFov(float aspect) const;
};

}  // namespace Eng
