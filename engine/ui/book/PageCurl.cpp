// Page-turn mesh.
#include "engine/ui/book/PageCurl.h"

namespace Eng {

void PageCurl::Set(const Rect& pageRect, bool spineLeft, Vec2 cornerAt) {
    page = pageRect;
    spineOnLeft = spineLeft;
    corner = cornerAt;
    SetVerticesDirty();
}

void PageCurl::PopulateMesh(MeshData& mesh) {
    mesh.Clear();
    // Without a page rect of its own (a template's dog-eared corner) the node's rect is the page.
    const Rect sheet = page.width > 0 && page.height > 0 ? page : LocalRect();
    if (sheet.width <= 0 || sheet.height <= 0) return;
    const CurlShapes shapes = PageCurlGeometry::Curl(sheet, spineOnLeft, corner);
    const auto& quads = part == Part::Flat ? shapes.flat : shapes.turned;
    for (const GeoQuad& q : quads) {
        auto v = [&](int k) { return UIVertex{Vec3{q.pos[k].x, q.pos[k].y, 0}, q.uv[k], color}; };
        mesh.AddQuad(v(0), v(1), v(2), v(3));
    }
}

}  // namespace Eng
