// AlphaMask: which texture shapes the mask, and hit refusal where it is clear.
#include "engine/gfx/AlphaMask.h"

#include <algorithm>

#include "engine/gfx/Graphic.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"

namespace Eng {

std::shared_ptr<Texture> AlphaMask::EffectiveMask() const {
    if (mask) return mask;
    if (auto* g = node()->GetComponent<Graphic>()) return g->MainTexture();
    return nullptr;
}

bool AlphaMask::IsRaycastLocationValid(Vec2 worldPoint) const {
    if (!IsActiveAndEnabled()) return true;
    const Rect r = node()->Transform().WorldRect();
    if (!r.Contains(worldPoint)) return false;
    if (alpha <= 0.01f) return false;
    auto tex = EffectiveMask();
    if (!tex || !tex->HasPixels() || tex->Width() == 0 || tex->Height() == 0) return true;
    const float u = r.width > 0 ? (worldPoint.x - r.x) / r.width : 0;
    const float v = r.height > 0 ? (worldPoint.y - r.y) / r.height : 0;
    // Row 0 of the pixels is the top of the picture; v grows upwards.
    const int px = std::min(tex->Width() - 1, static_cast<int>(u * tex->Width()));
    const int py = std::min(tex->Height() - 1, static_cast<int>((1 - v) * tex->Height()));
    return tex->GetPixel(px, py).a * alpha > 0.01f;
}

}  // namespace Eng
