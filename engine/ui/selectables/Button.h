// Eng::Button: a selectable that runs its click event when tapped. The event is
// held by pointer so a derived event (the game's click cool-down) can take its
// place and keep the replaced one.
#pragma once

#include <memory>

#include "engine/scene/events/ClickEvent.h"
#include "engine/ui/selectables/Selectable.h"

namespace Eng {

class Button : public Selectable, public IPointerClickHandler {
public:
    Button();

    // Run on every accepted click; never null unless a caller sets it so (then
    // clicks do nothing).
    std::shared_ptr<ButtonClickedEvent> onClick;

    // A click from code: runs onClick when the button is interactable and active.
    void Press();

    void OnPointerClick(PointerEventData& e) override;
};

}  // namespace Eng
