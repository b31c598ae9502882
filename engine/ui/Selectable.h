// Eng::Selectable: the base of the interactive widgets (buttons, toggles, sliders,
// input fields): the interactable switch, the pointer states normal, highlighted,
// pressed and disabled, and the hook a visual transition listens on.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/EventHandlers.h"

namespace Eng {

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

    // Off: the widget ignores the pointer and shows its disabled look. Read every
    // time an event arrives, so setting the field directly is enough.
    bool interactable = true;

    // True when the widget itself, its node and the canvas groups above it allow
    // interaction.
    bool IsInteractable() const;
    SelectionState CurrentState() const { return mState; }
    bool IsPointerInside() const { return mPointerInside; }
    bool IsPointerDown() const { return mPointerDown; }

    bool IsSelectable() const override { return true; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Called whenever the state changes; `instant` skips any fade (enable/disable).
    virtual void DoStateTransition(SelectionState state, bool instant) {}
    // Recomputes the state from the pointer and interactable flags.
    void EvaluateAndTransition(bool instant);

private:
    SelectionState ComputeState() const;

    SelectionState mState = SelectionState::Normal;  // last state shown
    bool mPointerInside = false;                     // between enter and exit
    bool mPointerDown = false;                       // between down and up
    bool mLastInteractable = true;                   // to notice direct field changes
};

}  // namespace Eng
