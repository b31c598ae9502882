// Eng::Rect: an axis-aligned rectangle in UI units (x, y is the lower-left corner;
// y grows upwards like the rest of the UI space).
#pragma once

#include "engine/core/Math.h"

namespace Eng {

struct Rect {
    float x = 0;       // left edge
    float y = 0;       // bottom edge
    float width = 0;   // extent to the right
    float height = 0;  // extent upwards

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 Min() const { return Vec2{x, y}; }
    Vec2 Max() const { return Vec2{x + width, y + height}; }
    Vec2 Size() const { return Vec2{width, height}; }
    Vec2 Center() const { return Vec2{x + width * 0.5f, y + height * 0.5f}; }
    // Edges included, so a point on the border of a button still hits it.
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace Eng
