// BlurBackdrop: the backdrop node.
#include "src/core/blur/BlurBackdrop.h"

#include "engine/scene/Node.h"
#include "engine/ui/images/RawImage.h"
#include "src/core/QelUtils.h"

namespace Qel {

// Builds the backdrop as a centred, screen-sized node under the owner and returns its image, whose
// texture the caller fills in later.
Eng::RawImage* BlurBackdrop::Create(Eng::Node& owner) {
    Eng::Node* bg = owner.CreateChild(BG_NAME);
    bg->SetAsFirstSibling();
    auto& t = bg->Transform();
    // Both anchors sit at the centre point, so the size delta below is the full size, independent
    // of the owner's.
    t.SetAnchors(Eng::Vec2{0.5f, 0.5f}, Eng::Vec2{0.5f, 0.5f});
    t.SetSizeDelta(Eng::Vec2{QelUtils::GetGameWidthF(), static_cast<float>(QelUtils::GetGameHeight())});
    t.SetAnchoredPosition(Eng::Vec2{0, 0});
    t.SetLocalScale(Eng::Vec3{1, 1, 1});
    t.SetLocalZ(0);
    return bg->AddComponent<Eng::RawImage>();
}

}  // namespace Qel
