// Eng::KeyEventData: a key press, release or text input as handlers see it.
#pragma once

#include <string>

#include "engine/scene/events/KeyCode.h"

namespace Eng {

enum class KeyEventKind { Down, Up, Text };

struct KeyEventData {
    KeyEventKind kind = KeyEventKind::Down;  // what happened
    KeyCode key = KeyCode::Unknown;          // key pressed or released (Unknown for text)
    std::string text;                        // UTF-8 text for text-input events
    bool used = false;                       // set by the selected handler to keep it from global listeners
};

}  // namespace Eng
