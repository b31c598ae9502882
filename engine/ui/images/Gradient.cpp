// Vertex-colour gradient over a graphic's mesh.
#include "engine/ui/images/Gradient.h"

#include <algorithm>

#include "engine/gfx/Graphic.h"
#include "engine/scene/Node.h"

namespace Eng {

// Blends two colours over the mesh's own extent and multiplies them into the vertex colours, so
// the graphic's tint and alpha still count. SetDirty requests the rebuild.
void Gradient::SetDirty() {
    if (!node()) return;
    if (Graphic* g = node()->GetComponent<Graphic>()) g->SetVerticesDirty();
}

void Gradient::ModifyMesh(MeshData& mesh) {
    if (!IsActiveAndEnabled() || mesh.vertices.empty()) return;
    const bool vertical = direction == Direction::Vertical;
    float lo = 1e30f, hi = -1e30f;
    for (const UIVertex& v : mesh.vertices) {
        const float p = vertical ? v.pos.y : v.pos.x;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    const float span = hi - lo;
    for (UIVertex& v : mesh.vertices) {
        // With y from 10 to 30, a vertex at 15 gets t = 0.25; a zero span takes the from colour.
        const float t = span > 0 ? ((vertical ? v.pos.y : v.pos.x) - lo) / span : 0.0f;
        v.color = v.color * Color::Lerp(from, to, t);
    }
}

}  // namespace Eng
