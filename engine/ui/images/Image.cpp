// Image meshes from ImageGeometry.
#include "engine/ui/images/Image.h"

#include <algorithm>

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"

namespace Eng {

namespace {
// Turns the image's settings into quads from ImageGeometry and copies them into the mesh, each
// vertex carrying the graphic's colour. PopulateMesh starts from DrawRect, which may letterbox the
// node's rect, then branches on the image type. Native pixel size feeds the letterboxing,
// SetNativeSize and the preferred layout size.
void AddGeo(MeshData& mesh, const GeoQuad& q, Color c) {
    auto v = [&](int k) { return UIVertex{Vec3{q.pos[k].x, q.pos[k].y, 0}, q.uv[k], c}; };
    mesh.AddQuad(v(0), v(1), v(2), v(3));
}
}  // namespace

void Image::SetFillAmount(float amount) {
    fillAmount = std::clamp(amount, 0.0f, 1.0f);
    SetVerticesDirty();
}

Vec2 Image::NativePixels() const {
    if (!texture) return Vec2{0, 0};
    return Vec2{texture->Width() * uvRect.width, texture->Height() * uvRect.height};
}

void Image::SetNativeSize() {
    const Vec2 px = NativePixels();
    // Without a texture the native size is zero, and the node keeps its size.
    if (px.x <= 0 || px.y <= 0 || !node()) return;
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
    RectTransform& t = node()->Transform();
    // Keep stretched anchors meaningful: size the rect, not the anchor span.
    t.SetAnchorMax(t.AnchorMin());
    t.SetSizeDelta(Vec2{px.x / ppu, px.y / ppu});
    SetVerticesDirty();
}

Rect Image::DrawRect() const {
    Rect r = LocalRect();
    const Vec2 px = NativePixels();
    // Sliced images fill the whole rect whatever their aspect. The size checks keep both aspect
    // divisions below away from zero.
    if (!preserveAspect || type == Type::Sliced || px.x <= 0 || px.y <= 0 || r.width <= 0 || r.height <= 0)
        return r;
    const float texAspect = px.x / px.y;
    const float rectAspect = r.width / r.height;
    const Vec2 pivot = node() ? node()->Transform().Pivot() : Vec2{0.5f, 0.5f};
    if (texAspect > rectAspect) {
        // A 200x100 texture in a 100x100 rect gets h = 50. The spare 50 is shared out by the
        // pivot: 0.5 raises the image by 25, 0 leaves it at the bottom.
        const float h = r.width / texAspect;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        const float w = r.height * texAspect;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

void Image::PopulateMesh(MeshData& mesh) {
    mesh.Clear();
    const Rect r = DrawRect();
    switch (type) {
        case Type::Simple:
            AddGeo(mesh, ImageGeometry::Simple(r, uvRect), color);
            break;
        case Type::Sliced: {
            const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
            // The pixel borders are needed in two scales: a 20 pixel border at 2 pixels per unit
            // covers 10 units, and on a 100 pixel wide texture spans 0.2 in u.
            Borders units{border.left / ppu, border.bottom / ppu, border.right / ppu, border.top / ppu};
            Borders uvB;
            if (texture && texture->Width() > 0 && texture->Height() > 0) {
                const float tw = float(texture->Width()), th = float(texture->Height());
                uvB = Borders{border.left / tw, border.bottom / th, border.right / tw, border.top / th};
            }
            for (const GeoQuad& q : ImageGeometry::Sliced(r, uvRect, units, uvB, fillCenter))
                AddGeo(mesh, q, color);
            break;
        }
        case Type::Filled:
            for (const GeoQuad& q :
                 ImageGeometry::Filled(r, uvRect, fillMethod, fillOrigin, fillAmount, fillClockwise))
                AddGeo(mesh, q, color);
            break;
    }
}

float Image::PreferredWidth() const {
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
    return NativePixels().x / ppu;
}

float Image::PreferredHeight() const {
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
    return NativePixels().y / ppu;
}

}  // namespace Eng
