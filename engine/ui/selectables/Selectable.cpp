// Pointer-state tracking shared by the interactive widgets.
#include "engine/ui/selectables/Selectable.h"

#include "engine/core/Time.h"
#include "engine/gfx/Graphic.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"

namespace Eng {

bool Selectable::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && CanvasGroup::GroupsAllowInteraction(node());
}

// The order of the tests decides the state: Disabled wins over the pointer flags. A press that
// slides off the widget shows Normal, and shows Pressed again on re-entry, because mPointerDown
// lasts until the release.
Selectable::SelectionState Selectable::ComputeState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (mPointerDown && mPointerInside) return SelectionState::Pressed;
    if (mPointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
    const SelectionState state = ComputeState();
    // Stored before the early return, so the comparison in Update fires once per change and not on
    // every frame.
    mLastInteractable = IsInteractable();
    // An instant call goes on even when the state is unchanged, which lets OnEnable repaint the
    // graphic.
    if (state == mState && !instant) return;
    mState = state;
    DoStateTransition(state, instant);
}

void Selectable::ApplyTint(Color tint) {
    mTint = tint;
    if (!targetGraphic && node()) targetGraphic = node()->GetComponent<Graphic>();
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    // A colour set by someone else since our last write becomes the new base.
    if (!mHasBase || !(g->color == mApplied)) {
        mBaseColor = g->color;
        mHasBase = true;
    }
    // Computed from the base and not from the colour on show, otherwise tints would compound: two
    // passes at 0.8 would leave 0.64. Remembering the result lets the next call recognise its own
    // write.
    mApplied = mBaseColor * tint;
    g->SetColor(mApplied);
    g->SetVerticesDirty();
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (transition != Transition::ColorTint) return;
    Color target = colors.normalColor;
    switch (state) {
        case SelectionState::Highlighted:
            target = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            target = colors.pressedColor;
            break;
        case SelectionState::Disabled:
            target = colors.disabledColor;
            break;
        default:
            break;
    }
    target = target * colors.colorMultiplier;
    if (instant || colors.fadeDuration <= 0) {
        // Ends a running fade, which Update would otherwise go on painting over this tint.
        mFadeDuration = 0;
        ApplyTint(target);
        return;
    }
    // Starting from the tint on show avoids a jump when a fade is interrupted: halfway from 1 to
    // 0.8, the next one starts at 0.9.
    mFadeFrom = mTint;
    mFadeTo = target;
    mFadeElapsed = 0;
    mFadeDuration = colors.fadeDuration;
}

void Selectable::OnEnable() {
    mPointerDown = false;
    mPointerInside = false;
    EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
    mPointerDown = false;
    mPointerInside = false;
    // Set directly because ComputeState reports Disabled for a component that is not active and
    // enabled, while this leaves the graphic with its normal tint.
    mState = SelectionState::Normal;
    DoStateTransition(SelectionState::Normal, true);
}

void Selectable::Update() {
    if (mFadeDuration > 0) {
        // Real time, so a paused game still shows its buttons reacting.
        mFadeElapsed += Time::unscaledDeltaTime();
        // Capped at 1 so that a long frame lands exactly on the target tint. With a 0.1 s fade,
        // 0.05 s elapsed gives 0.5.
        const float t = mFadeElapsed >= mFadeDuration ? 1.0f : mFadeElapsed / mFadeDuration;
        ApplyTint(Color::Lerp(mFadeFrom, mFadeTo, t));
        if (t >= 1.0f) mFadeDuration = 0;
    }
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
    mPointerDown = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData& e) {
    // Recorded even while the widget is not interactable, so switching interactable back on under
    // a resting pointer leads straight to Highlighted.
    mPointerInside = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData& e) {
    mPointerInside = false;
    EvaluateAndTransition(false);
}

}  // namespace Eng
