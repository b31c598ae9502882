// Quads of simple, nine-slice and filled images; see ImageGeometry.h.
#include "engine/ui/images/ImageGeometry.h"

#include <algorithm>
#include <cmath>

namespace Eng {

namespace {

// Computes positions and texture coordinates together, so a partly filled image is cut off rather
// than squeezed. Simple, Sliced and the straight fills build upright quads through QuadFrom.
// Radial fills choose a pivot, a first direction and a sector count, then walk the directions and
// let RadialSector cut each 90-degree piece. The functions keep no state and work in a y-up space,
// where clockwise means Up, Right, Down, Left.
Vec2 Add(Vec2 a, Vec2 b) {
    return Vec2{a.x + b.x, a.y + b.y};
}
Vec2 Scale(Vec2 a, float s) {
    return Vec2{a.x * s, a.y * s};
}

// Takes the lower-left and upper-right corners and lists the vertices from the top left clockwise,
// with y1 and v1 as the top edge.
GeoQuad QuadFrom(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    GeoQuad q;
    q.pos = {Vec2{x0, y1}, Vec2{x1, y1}, Vec2{x1, y0}, Vec2{x0, y0}};
    q.uv = {Vec2{u0, v1}, Vec2{u1, v1}, Vec2{u1, v0}, Vec2{u0, v0}};
    return q;
}

// The four sweep directions in clockwise order on a y-up screen.
enum Dir { Up = 0, Right = 1, Down = 2, Left = 3 };

// Edge vector from `pivot` to the rect's side in direction d.
Vec2 DirVector(const Rect& r, Vec2 pivot, int d) {
    // The vectors are signed offsets, so Down and Left come out negative when the pivot lies
    // inside the rect.
    switch (d) {
        case Up:
            return Vec2{0, r.yMax() - pivot.y};
        case Right:
            return Vec2{r.xMax() - pivot.x, 0};
        case Down:
            return Vec2{0, r.yMin() - pivot.y};
        default:
            return Vec2{r.xMin() - pivot.x, 0};
    }
}

}  // namespace

GeoQuad ImageGeometry::Simple(const Rect& rect, const Rect& uv) {
    return QuadFrom(rect.xMin(), rect.yMin(), rect.xMax(), rect.yMax(), uv.xMin(), uv.yMin(), uv.xMax(),
                    uv.yMax());
}

std::vector<GeoQuad> ImageGeometry::Sliced(const Rect& rect, const Rect& uv, Borders b, Borders ub,
                                           bool fillCenter) {
    // Shrink the borders together so a rect narrower than both never folds over.
    const float sumX = b.left + b.right;
    // Borders of 30 and 30 in a rect 40 wide are scaled by 40/60 to 20 each, leaving the middle
    // column empty. The texture borders keep their size, so the corner art is squeezed, not
    // cropped.
    if (sumX > rect.width && sumX > 0) {
        const float s = std::max(rect.width, 0.0f) / sumX;
        b.left *= s;
        b.right *= s;
    }
    const float sumY = b.bottom + b.top;
    if (sumY > rect.height && sumY > 0) {
        const float s = std::max(rect.height, 0.0f) / sumY;
        b.bottom *= s;
        b.top *= s;
    }
    // Four cut lines per axis bound three columns and three rows; the same index in us and vs
    // gives the matching texture cut.
    const float xs[4] = {rect.xMin(), rect.xMin() + b.left, rect.xMax() - b.right, rect.xMax()};
    const float ys[4] = {rect.yMin(), rect.yMin() + b.bottom, rect.yMax() - b.top, rect.yMax()};
    const float us[4] = {uv.xMin(), uv.xMin() + ub.left, uv.xMax() - ub.right, uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + ub.bottom, uv.yMax() - ub.top, uv.yMax()};

    std::vector<GeoQuad> out;
    out.reserve(9);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            // Zero borders leave empty strips; they would only cost vertices.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            out.push_back(QuadFrom(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]));
        }
    }
    return out;
}

GeoQuad ImageGeometry::RadialSector(Vec2 corner, Vec2 e1, Vec2 e2, Vec2 uvCorner, Vec2 uvE1, Vec2 uvE2,
                                    float amount) {
    // Work in the sector's unit square (s along e1, t along e2): the filled part is
    // the square cut by a ray from the corner at amount * 90 degrees from e1.
    Vec2 unit[4];
    // The angle is measured in the unit square, not on screen, so an amount of 0.5 reaches the
    // sector's far corner whatever the rect's aspect.
    const float angle = amount * 1.57079632679f;
    unit[0] = Vec2{0, 0};
    unit[1] = Vec2{1, 0};
    // A full sector takes exact corners instead of relying on a tangent near zero.
    if (amount >= 1.0f) {
        unit[2] = Vec2{1, 1};
        unit[3] = Vec2{0, 1};
    } else if (angle <= 0.78539816339f) {
        // Up to 45 degrees the ray leaves through the side opposite e2's axis, at s = 1: an amount
        // of 1/3 is 30 degrees and meets it at t = 0.577.
        const float t = std::tan(angle);
        unit[2] = Vec2{1, t};
        unit[3] = Vec2{1, t};  // a triangle: the last corner repeats
    } else {
        unit[2] = Vec2{1, 1};
        // Past 45 degrees the ray meets the side t = 1 instead, so the far corner joins the shape:
        // an amount of 2/3 is 60 degrees and ends at s = tan(30 degrees) = 0.577.
        unit[3] = Vec2{std::tan(1.57079632679f - angle), 1};
    }
    GeoQuad q;
    for (int k = 0; k < 4; ++k) {
        // Positions and texture coordinates use the same unit weights, which keeps the picture in
        // place while the cut moves.
        q.pos[k] = Add(corner, Add(Scale(e1, unit[k].x), Scale(e2, unit[k].y)));
        q.uv[k] = Add(uvCorner, Add(Scale(uvE1, unit[k].x), Scale(uvE2, unit[k].y)));
    }
    return q;
}

std::vector<GeoQuad> ImageGeometry::Filled(const Rect& rect, const Rect& uv, FillMethod method,
                                           FillOrigin origin, float amount, bool clockwise) {
    std::vector<GeoQuad> out;
    amount = std::clamp(amount, 0.0f, 1.0f);
    // Returning here for an empty rect also protects the divisions by its width and height further
    // down.
    if (amount <= 0.0f || rect.width <= 0 || rect.height <= 0) return out;

    if (method == FillMethod::Horizontal) {
        const float w = rect.width * amount, uw = uv.width * amount;
        // Any origin other than Right grows from the left edge. At amount 0.25 the quad covers a
        // quarter of the width and shows the matching quarter of the texture.
        if (origin == FillOrigin::Right)
            out.push_back(QuadFrom(rect.xMax() - w, rect.yMin(), rect.xMax(), rect.yMax(), uv.xMax() - uw,
                                   uv.yMin(), uv.xMax(), uv.yMax()));
        else
            out.push_back(QuadFrom(rect.xMin(), rect.yMin(), rect.xMin() + w, rect.yMax(), uv.xMin(),
                                   uv.yMin(), uv.xMin() + uw, uv.yMax()));
        return out;
    }
    if (method == FillMethod::Vertical) {
        const float h = rect.height * amount, uh = uv.height * amount;
        if (origin == FillOrigin::Top)
            out.push_back(QuadFrom(rect.xMin(), rect.yMax() - h, rect.xMax(), rect.yMax(), uv.xMin(),
                                   uv.yMax() - uh, uv.xMax(), uv.yMax()));
        else
            out.push_back(QuadFrom(rect.xMin(), rect.yMin(), rect.xMax(), rect.yMin() + h, uv.xMin(),
                                   uv.yMin(), uv.xMax(), uv.yMin() + uh));
        return out;
    }

    // Radial: a pivot, a first direction and a number of 90-degree sectors swept in
    // turn (clockwise walks Up, Right, Down, Left; counter-clockwise the reverse).
    Vec2 pivot = rect.Center();
    int first = Up;
    int sectors = 4;
    auto sideDir = [](FillOrigin o) {
        switch (o) {
            case FillOrigin::Top:
                return int(Up);
            case FillOrigin::Right:
                return int(Right);
            case FillOrigin::Left:
                return int(Left);
            default:
                return int(Down);
        }
    };
    // Stepping back by adding 3 keeps the sum non-negative, so the remainder stays a valid
    // direction: from Up, (0 + 3) % 4 gives Left.
    const int step = clockwise ? 1 : 3;  // +1 or -1 modulo 4
    if (method == FillMethod::Radial90) {
        sectors = 1;
        // The corner's two edges, in clockwise order.
        int cw = Up;
        switch (origin) {
            case FillOrigin::TopLeft:
                pivot = Vec2{rect.xMin(), rect.yMax()}, cw = Right;
                break;
            case FillOrigin::TopRight:
                pivot = Vec2{rect.xMax(), rect.yMax()}, cw = Down;
                break;
            case FillOrigin::BottomRight:
                pivot = Vec2{rect.xMax(), rect.yMin()}, cw = Left;
                break;
            default:
                pivot = Vec2{rect.xMin(), rect.yMin()}, cw = Up;
                break;
        }
        // Counter-clockwise starts on the corner's other edge and ends on cw. For the bottom-left
        // corner, clockwise sweeps Up to Right and the reverse sweeps Right to Up.
        first = clockwise ? cw : (cw + 1) % 4;
    } else if (method == FillMethod::Radial180) {
        sectors = 2;
        // With a Bottom origin and a clockwise sweep, the pivot is the middle of the bottom edge
        // and the sectors run Left to Up, then Up to Right.
        const int side = sideDir(origin);
        switch (side) {
            case Up:
                pivot = Vec2{rect.Center().x, rect.yMax()};
                break;
            case Right:
                pivot = Vec2{rect.xMax(), rect.Center().y};
                break;
            case Left:
                pivot = Vec2{rect.xMin(), rect.Center().y};
                break;
            default:
                pivot = Vec2{rect.Center().x, rect.yMin()};
                break;
        }
        // The sweep runs from the side beside the origin, across the far side.
        first = (side + step) % 4;
    } else {
        first = sideDir(origin);
    }

    // The pivot is a point, so it needs the uv rect's origin added; the edge vectors in toUv are
    // differences and are just scaled.
    const Vec2 uvPivot{uv.x + (pivot.x - rect.x) / rect.width * uv.width,
                       uv.y + (pivot.y - rect.y) / rect.height * uv.height};
    auto toUv = [&](Vec2 v) { return Vec2{v.x / rect.width * uv.width, v.y / rect.height * uv.height}; };
    for (int i = 0; i < sectors; ++i) {
        // Each sector takes its share of the total in turn: 0.6 over four sectors is 2.4, giving
        // parts 1, 1 and 0.4, and the loop stops at the fourth.
        const float part = std::clamp(amount * sectors - i, 0.0f, 1.0f);
        if (part <= 0.0f) break;
        const int d1 = (first + step * i) % 4;
        const int d2 = (d1 + step) % 4;
        const Vec2 e1 = DirVector(rect, pivot, d1), e2 = DirVector(rect, pivot, d2);
        out.push_back(RadialSector(pivot, e1, e2, uvPivot, toUv(e1), toUv(e2), part));
    }
    return out;
}

}  // namespace Eng
