// UIDragPanel: an animated panel that follows drags: at drag start the pointer's
// position in the panel's local coordinates is kept in mBeginPos, and each drag move
// calls OnDrag(position) with the current local position.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/events/EventHandlers.h"
#include "src/core/UIAniPanel.h"

namespace Qel {

class UIDragPanel : public UIAniPanel, public Eng::IBeginDragHandler, public Eng::IDragHandler {
public:
    Eng::Vec2 mBeginPos;      // pointer at drag start, panel-local
    float mScreenHeight = 0;  // the game screen height (UI units)

    void OnBeginDrag(Eng::PointerEventData& e) override;
    void OnDrag(Eng::PointerEventData& e) override;
    // Each drag move, with the pointer in the panel's local coordinates.
    virtual void OnDrag(Eng::Vec2 position) {}

protected:
    void Awake() override;
    // The pointer of an event in the panel's local coordinates.
    Eng::Vec2 ToLocal(const Eng::PointerEventData& e) const;
};

}  // namespace Qel
