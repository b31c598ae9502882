// UIDragPanel: pointer positions converted into the panel's space.
#include "src/core/UIDragPanel.h"

#include "engine/scene/Node.h"
#include "engine/scene/events/PointerEventData.h"
#include "src/core/QelUtils.h"

namespace Qel {

void UIDragPanel::Awake() {
    UIAniPanel::Awake();
    mScreenHeight = static_cast<float>(QelUtils::GetGameHeight());
}

Eng::Vec2 UIDragPanel::ToLocal(const Eng::PointerEventData& e) const {
    // Event positions are UI (world) units; the panel's inverse transform makes them local.
    return node()->Transform().InverseTransformPoint(e.position);
}

void UIDragPanel::OnBeginDrag(Eng::PointerEventData& e) {
    mBeginPos = ToLocal(e);
}

void UIDragPanel::OnDrag(Eng::PointerEventData& e) {
    OnDrag(ToLocal(e));
}

}  // namespace Qel
