// Raw image mesh.
#include "engine/ui/images/RawImage.h"

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"

namespace Eng {

// Draws the texture as one uv-mapped rectangle and can size the node to the part of the texture
// that uvRect shows.
void RawImage::SetNativeSize() {
    if (!texture || !node()) return;
    RectTransform& t = node()->Transform();
    // With both anchors equal, the size delta is the node's whole size.
    t.SetAnchorMax(t.AnchorMin());
    t.SetSizeDelta(Vec2{texture->Width() * uvRect.width, texture->Height() * uvRect.height});
    SetVerticesDirty();
}

void RawImage::PopulateMesh(MeshData& mesh) {
    mesh.Clear();
    mesh.AddRect(LocalRect(), uvRect, color);
}

}  // namespace Eng
