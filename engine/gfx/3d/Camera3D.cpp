// Camera3D: field-of-view helpers (placement is computed by the viewport).
#include "engine/gfx/3d/Camera3D.h"

#include <cmath>

#include "engine/core/Math.h"

namespace Eng {

float Camera3D::HorizontalFov(float aspect) const {
    return 2.0f * std::atan(std::tan(fieldOfView * DEG2RAD / 2.0f) * aspect) * RAD2DEG;
}

}  // namespace Eng
