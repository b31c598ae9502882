// Corner offsets over an image mesh.
#include "engine/ui/images/CornerImage.h"

namespace Eng {

// Lets Image build its usual mesh, then shifts the vertices by a blend of the four corner offsets.
// SetCornerOffset also marks the vertices dirty; a direct write to an offset field does not.
Vec2 CornerImage::CornerOffset(Corner c) const {
    switch (c) {
        case Corner::TopLeft:
            return topLeft;
        case Corner::TopRight:
            return topRight;
        case Corner::BottomRight:
            return bottomRight;
        default:
            return bottomLeft;
    }
}

void CornerImage::SetCornerOffset(Corner c, Vec2 offset) {
    switch (c) {
        case Corner::TopLeft:
            topLeft = offset;
            break;
        case Corner::TopRight:
            topRight = offset;
            break;
        case Corner::BottomRight:
            bottomRight = offset;
            break;
        default:
            bottomLeft = offset;
            break;
    }
    SetVerticesDirty();
}

void CornerImage::PopulateMesh(MeshData& mesh) {
    Image::PopulateMesh(mesh);
    const Rect r = LocalRect();
    // An empty rect would divide by zero below, so the mesh stays as Image built it.
    if (r.width <= 0 || r.height <= 0) return;
    for (UIVertex& v : mesh.vertices) {
        // Fractions across and up the full rect: at the centre both are 0.5, so a topRight of (40,
        // 0) moves that vertex by 10.
        const float u = (v.pos.x - r.x) / r.width, w = (v.pos.y - r.y) / r.height;
        const Vec2 bottom = Vec2::Lerp(bottomLeft, bottomRight, u);
        const Vec2 top = Vec2::Lerp(topLeft, topRight, u);
        const Vec2 off = Vec2::Lerp(bottom, top, w);
        v.pos.x += off.x;
        v.pos.y += off.y;
    }
}

}  // namespace Eng
