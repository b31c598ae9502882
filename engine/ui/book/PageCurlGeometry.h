// Eng::PageCurlGeometry: the shapes of a page being turned. The page's free corner
// is pulled to a point; the fold line is the perpendicular bisector between the
// corner's rest place and that point. The part on the spine side stays flat, the
// rest is mirrored over the fold and shows the page's back.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Rect.h"
#include "engine/ui/images/ImageGeometry.h"

namespace Eng {

struct CurlShapes {
    std::vector<GeoQuad> flat;    // the part of the front still lying flat
    std::vector<GeoQuad> turned;  // the folded-over part, showing the back
    Vec2 corner{0, 0};            // where the corner ended up after the limits
};

class PageCurlGeometry {
public:
    // `page` is the turning page; `spineOnLeft` says the spine is its left edge
    // (a right-hand page turning to the left) or its right edge. `corner` is where
    // the bottom free corner is pulled to. The corner is kept within reach of the
    // spine (the paper does not stretch). UVs are 0..1 over the page; the back's
    // are mirrored horizontally, as the reverse of a sheet is.
    static CurlShapes Curl(const Rect& page, bool spineOnLeft, Vec2 corner);

    // The corner limited so the page neither stretches nor tears from the spine.
    static Vec2 LimitCorner(const Rect& page, bool spineOnLeft, Vec2 corner);

    // Quads of a convex polygon (a fan; the last quad may repeat a corner).
    static std::vector<GeoQuad> FanQuads(const std::vector<Vec2>& pos, const std::vector<Vec2>& uv);
};

}  // namespace Eng
