// Eng::UIVertex and Eng::MeshData: the quads a graphic hands to the renderer, in the
// node's local rect space. Four vertices per quad, no index list: the renderer
// draws each quad as the triangles (0, 1, 2) and (2, 3, 0).
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Rect.h"

namespace Eng {

struct UIVertex {
    Vec3 pos;     // local position (z is ignored by the UI pass)
    Vec2 uv;      // texture coordinates, 0..1, v = 0 at the bottom of the image
    Color color;  // straight (not premultiplied) colour multiplied with the texture
};

class MeshData {
public:
    // Four per quad, in the corner order top-left, top-right, bottom-right,
    // bottom-left: corners 0 and 3 are the left edge, 1 and 2 the right edge.
    std::vector<UIVertex> vertices;

    void Clear() { vertices.clear(); }
    int VertexCount() const { return static_cast<int>(vertices.size()); }
    int QuadCount() const { return static_cast<int>(vertices.size() / 4); }
    void Reserve(int quads) { vertices.reserve(static_cast<size_t>(quads) * 4); }

    void AddQuad(const UIVertex& topLeft, const UIVertex& topRight, const UIVertex& bottomRight,
                 const UIVertex& bottomLeft) {
        vertices.push_back(topLeft);
        vertices.push_back(topRight);
        vertices.push_back(bottomRight);
        vertices.push_back(bottomLeft);
    }
    // An axis-aligned quad covering `rect` with the texture area `uv` (0..1 units).
    void AddRect(const Rect& rect, const Rect& uv, Color color) {
        AddQuad(UIVertex{Vec3{rect.xMin(), rect.yMax(), 0}, Vec2{uv.xMin(), uv.yMax()}, color},
                UIVertex{Vec3{rect.xMax(), rect.yMax(), 0}, Vec2{uv.xMax(), uv.yMax()}, color},
                UIVertex{Vec3{rect.xMax(), rect.yMin(), 0}, Vec2{uv.xMax(), uv.yMin()}, color},
                UIVertex{Vec3{rect.xMin(), rect.yMin(), 0}, Vec2{uv.xMin(), uv.yMin()}, color});
    }
    void AddRect(const Rect& rect, Color color) { AddRect(rect, Rect{0, 0, 1, 1}, color); }
};

// A component on the same node as a graphic that edits its mesh after it was
// built (gradients, outlines). Call the graphic's SetVerticesDirty() when the
// modifier's own settings change.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(MeshData& mesh) = 0;
};

}  // namespace Eng
