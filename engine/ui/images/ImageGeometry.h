// Eng::ImageGeometry: the quads of an image in its rect (simple, nine-slice and
// filled forms). Pure geometry, so the shapes can be checked without a renderer.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Rect.h"

namespace Eng {

// One quad: corners in the text layout's order (0 top-left, 1 top-right,
// 2 bottom-right, 3 bottom-left) so every widget hands the renderer the same form.
// Cut quads of radial fills repeat a corner to stay four vertices long.
struct GeoQuad {
    std::array<Vec2, 4> pos;  // local positions
    std::array<Vec2, 4> uv;   // texture coordinates
};

// How a filled image grows as its fill amount goes from 0 to 1.
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

// Where the fill starts. Horizontal: Left/Right; vertical: Bottom/Top; radial 90:
// the corner (BottomLeft, TopLeft, TopRight, BottomRight); radial 180 and 360:
// the side (Bottom, Left, Top, Right).
enum class FillOrigin { Left, Right, Bottom, Top, BottomLeft, TopLeft, TopRight, BottomRight };

// Nine-slice borders in UI units (after the sprite's pixels-per-unit scaling).
struct Borders {
    float left = 0;    // left column width
    float bottom = 0;  // bottom row height
    float right = 0;   // right column width
    float top = 0;     // top row height
};

class ImageGeometry {
public:
    // The whole rect showing the uv rect `uv` (x, y, width, height in 0..1).
    static GeoQuad Simple(const Rect& rect, const Rect& uv);

    // Nine quads (eight without the centre): corners keep their size, edges
    // stretch along one axis, the centre along both. When the rect is smaller
    // than two borders, the borders shrink in proportion so they never overlap.
    // `uvBorders` are the same borders as fractions of the texture.
    static std::vector<GeoQuad> Sliced(const Rect& rect, const Rect& uv, Borders borders, Borders uvBorders,
                                       bool fillCenter);

    // The visible part of a filled image. amount is clamped to 0..1; an amount of 0
    // gives no quads. Radial fills cut the rect into 90-degree sectors around the
    // origin and sweep them one after the other.
    static std::vector<GeoQuad> Filled(const Rect& rect, const Rect& uv, FillMethod method, FillOrigin origin,
                                       float amount, bool clockwise);

private:
    // A 90-degree sector spanned from `corner` by the edges e1 (where the sweep
    // starts) and e2 (where it ends), filled to `amount` of its angle.
    static GeoQuad RadialSector(Vec2 corner, Vec2 e1, Vec2 e2, Vec2 uvCorner, Vec2 uvE1, Vec2 uvE2,
                                float amount);
};

}  // namespace Eng
