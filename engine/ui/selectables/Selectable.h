// Eng::Selectable: the base of the interactive widgets (buttons, toggles, sliders,
// input fields): the interactable switch, the pointer states normal, highlighted,
// pressed and disabled, and the hook a visual transition listens on.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/events/EventHandlers.h"

namespace Eng {

class Graphic;

// Tints of the colour-tint transition, multiplied into the target graphic's colour.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};                   // resting
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};  // pointer over it
    Color pressedColor{0.8f, 0.8f, 0.8f, 1};         // pressed: darkens by 20 %
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};  // not interactable
    float colorMultiplier = 1;                       // scales the tint (1 leaves it as set)
    float fadeDuration = 0.1f;                       // seconds of real time between tints
};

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

    enum class Transition { None, ColorTint };
    Transition transition = Transition::ColorTint;  // how states are shown
    ColorBlock colors;                              // tints per state
    // The graphic tinted (null: the first graphic on this node when enabled).
    Ref<Graphic> targetGraphic;

    // The tint applied now (between two tints while fading).
    Color CurrentTint() const { return mTint; }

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
    // The colour tint handles it here; derived widgets may add more.
    virtual void DoStateTransition(SelectionState state, bool instant);
    // Recomputes the state from the pointer and interactable flags.
    void EvaluateAndTransition(bool instant);

private:
    SelectionState ComputeState() const;
    void ApplyTint(Color tint);

    SelectionState mState = SelectionState::Normal;  // last state shown
    bool mPointerInside = false;                     // between enter and exit
    bool mPointerDown = false;                       // between down and up
    bool mLastInteractable = true;                   // to notice direct field changes
    Color mTint{1, 1, 1, 1};                         // tint applied now
    Color mFadeFrom{1, 1, 1, 1};                     // tint the fade started at
    Color mFadeTo{1, 1, 1, 1};                       // tint the fade ends at
    float mFadeElapsed = 0;                          // seconds into the fade
    float mFadeDuration = 0;                         // 0: no fade running
    Color mBaseColor{1, 1, 1, 1};                    // the graphic's own colour under the tint
    Color mApplied{1, 1, 1, 1};                      // colour last written to the graphic
    bool mHasBase = false;                           // mBaseColor was read
};

}  // namespace Eng
