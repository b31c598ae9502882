// Page-turn mesh.
#include "engine/ui/PageCurl.h"

namespace Eng {

void PageCurl::Set(const Rect& pageRect, bool spineLeft, Vec2 cornerAt) {
    page = pageRect;
    spineOnLeft = spineLeft;
    corner = cornerAt;
    SetVerticesDirty();
}

void PageCurl::PopulateMesh(MeshData& mesh) {
    mesh.Clear();
    // A page without area leaves the mesh empty and never reaches the curl geometry.
    if (page.width <= 0 || page.height <= 0) return;
    const CurlShapes shapes = PageCurlGeometry::Curl(page, spineOnLeft, corner);
    // One component draws one share of the curl: Flat takes shapes.flat and Turned takes
    // shapes.turned, so showing both needs two.
    const auto& quads = part == Part::Flat ? shapes.flat : shapes.turned;
    for (const GeoQuad& q : quads) {
        auto v = [&](int k) { return UIVertex{Vec3{q.pos[k].x, q.pos[k].y, 0}, q.uv[k], color}; };
        mesh.AddQuad(v(0), v(1), v(2), v(3));
    }
}

}  // namespace Eng
