// Pointer-state tracking shared by the interactive widgets.
#include "engine/ui/Selectable.h"

#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"

namespace Eng {

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::GroupsAllowInteraction(node());
}

// The order of the tests is the priority. A press dragged off the widget keeps mPointerDown but
// loses mPointerInside, so it shows Normal until the pointer returns.
Selectable::SelectionState Selectable::ComputeState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (mPointerDown && mPointerInside) return SelectionState::Pressed;
    if (mPointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
    const SelectionState state = ComputeState();
    // Recorded before the early return; otherwise Update would keep seeing a difference and
    // re-evaluate every frame.
    mLastInteractable = IsInteractable();
    // An instant call goes through even when the state is unchanged, so OnEnable always pushes the
    // current look.
    if (state == mState && !instant) return;
    mState = state;
    DoStateTransition(state, instant);
}

void Selectable::OnEnable() {
    mPointerDown = false;
    mPointerInside = false;
    EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
    mPointerDown = false;
    mPointerInside = false;
    // Set directly, because ComputeState gives Disabled for a component that is no longer active
    // and enabled.
    mState = SelectionState::Normal;
    DoStateTransition(SelectionState::Normal, true);
}

void Selectable::Update() {
    // The interactable field (or a canvas group above) may have been changed directly.
    if (IsInteractable() != mLastInteractable) EvaluateAndTransition(false);
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (!IsInteractable()) return;
    mPointerDown = true;
    mPointerInside = true;  // a press always happens over the widget
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    // Cleared without asking IsInteractable, so a widget switched off during a press does not stay
    // pressed.
    mPointerDown = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData& e) {
    mPointerInside = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData& e) {
    mPointerInside = false;
    EvaluateAndTransition(false);
}

}  // namespace Eng
