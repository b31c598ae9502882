// Button click dispatch.
#include "engine/ui/selectables/Button.h"

namespace Eng {

Button::Button() : onClick(std::make_shared<ButtonClickedEvent>()) {}

void Button::Press() {
    if (!IsInteractable()) return;
    // Keep the event alive through Invoke: a listener may replace onClick.
    std::shared_ptr<ButtonClickedEvent> event = onClick;
    if (event) event->Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    // The event system delivers clicks only for presses that did not turn into a drag.
    Press();
}

}  // namespace Eng
