// Eng::LongPress: tells its listeners when a press on its node is held for `seconds` of
// real time without moving (the event system's long press). It sits beside a button; the
// held press then does not click the button.
#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/events/EventHandlers.h"

namespace Eng {

class LongPress : public Component, public ILongPressHandler {
public:
    float seconds = 1.0f;  // how long the press must be held
    Event<> onLongPress;   // the press was held long enough

    float LongPressSeconds() const override { return seconds; }
    void OnLongPress(PointerEventData& e) override { onLongPress.Invoke(); }
};

}  // namespace Eng
