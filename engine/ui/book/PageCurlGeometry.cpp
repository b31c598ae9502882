// Page-turn shapes: clip the page by the fold line and mirror the free part.
#include "engine/ui/book/PageCurlGeometry.h"

#include <cmath>

namespace Eng {

namespace {

float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
float Length(Vec2 a) {
    return std::sqrt(Dot(a, a));
}

// Keeps the side of the polygon where side(p) <= 0 (Sutherland-Hodgman, one plane).
template <class F>
void Clip(const std::vector<Vec2>& in, F side, std::vector<Vec2>& out) {
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = in[i], b = in[(i + 1) % n];
        const float da = side(a), db = side(b);
        if (da <= 0) out.push_back(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            const float t = da / (da - db);
            out.push_back(a + (b - a) * t);
        }
    }
}

}  // namespace

std::vector<GeoQuad> PageCurlGeometry::FanQuads(const std::vector<Vec2>& pos, const std::vector<Vec2>& uv) {
    std::vector<GeoQuad> out;
    const int n = int(pos.size());
    for (int i = 1; i + 1 < n; i += 2) {
        const int k = std::min(i + 2, n - 1);
        GeoQuad q;
        q.pos = {pos[0], pos[i], pos[i + 1], pos[k]};
        q.uv = {uv[0], uv[i], uv[i + 1], uv[k]};
        out.push_back(q);
    }
    return out;
}

Vec2 PageCurlGeometry::LimitCorner(const Rect& page, bool spineOnLeft, Vec2 corner) {
    const float spineX = spineOnLeft ? page.xMin() : page.xMax();
    const Vec2 spineBottom{spineX, page.yMin()}, spineTop{spineX, page.yMax()};
    // The bottom corner stays within the page width of the spine's bottom end...
    Vec2 d = corner - spineBottom;
    float len = Length(d);
    if (len > page.width && len > 0) corner = spineBottom + d * (page.width / len);
    // ... and within the page diagonal of its top end.
    const float diagonal = std::sqrt(page.width * page.width + page.height * page.height);
    d = corner - spineTop;
    len = Length(d);
    if (len > diagonal && len > 0) corner = spineTop + d * (diagonal / len);
    return corner;
}

CurlShapes PageCurlGeometry::Curl(const Rect& page, bool spineOnLeft, Vec2 corner) {
    CurlShapes shapes;
    const Vec2 rest{spineOnLeft ? page.xMax() : page.xMin(), page.yMin()};
    corner = LimitCorner(page, spineOnLeft, corner);
    shapes.corner = corner;
    const std::vector<Vec2> rect = {Vec2{page.xMin(), page.yMax()}, Vec2{page.xMax(), page.yMax()},
                                    Vec2{page.xMax(), page.yMin()}, Vec2{page.xMin(), page.yMin()}};
    auto uvOf = [&](Vec2 p, bool mirrored) {
        float u = page.width > 0 ? (p.x - page.x) / page.width : 0;
        const float v = page.height > 0 ? (p.y - page.y) / page.height : 0;
        if (mirrored) u = 1 - u;
        return Vec2{u, v};
    };
    const Vec2 pull = rest - corner;
    const float pullLen = Length(pull);
    if (pullLen < 1e-4f) {
        std::vector<Vec2> uv;
        for (Vec2 p : rect) uv.push_back(uvOf(p, false));
        shapes.flat = FanQuads(rect, uv);
        return shapes;
    }
    const Vec2 n = pull / pullLen;            // points from the fold towards the rest corner
    const Vec2 mid = (rest + corner) * 0.5f;  // on the fold line
    auto side = [&](Vec2 p) { return Dot(p - mid, n); };

    std::vector<Vec2> flat, free;
    Clip(rect, side, flat);
    Clip(
        rect, [&](Vec2 p) { return -side(p); }, free);

    std::vector<Vec2> uv;
    for (Vec2 p : flat) uv.push_back(uvOf(p, false));
    shapes.flat = FanQuads(flat, uv);

    // The free part folds over: each point is mirrored across the fold line and
    // keeps the texture coordinate of where it was on the sheet (seen from the back).
    std::vector<Vec2> folded;
    uv.clear();
    for (Vec2 p : free) {
        folded.push_back(p - n * (2 * side(p)));
        uv.push_back(uvOf(p, true));
    }
    shapes.turned = FanQuads(folded, uv);
    return shapes;
}

}  // namespace Eng
