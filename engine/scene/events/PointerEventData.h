// Eng::PointerEventData: what a pointer handler learns about one pointer event.
#pragma once

#include "engine/core/Math.h"

namespace Eng {

class Node;
class EventSystem;

struct PointerEventData {
    int pointerId = 0;                   // mouse or touch id as fed by the backend
    Vec2 position;                       // UI (world) units, origin at the screen centre, y up
    Vec2 screenPosition;                 // pixels from the top-left corner, y down
    Vec2 delta;                          // UI units moved since the previous event
    Vec2 pressPosition;                  // UI position of the press
    Vec2 scrollDelta;                    // wheel steps (scroll events only)
    Node* hitNode = nullptr;             // the raycast target under the pointer now (may be null)
    Node* pressNode = nullptr;           // the node that received the press (null when none)
    Node* dragNode = nullptr;            // the node receiving drag events (null when none)
    bool dragging = false;               // a drag has begun
    bool eligibleForClick = false;       // no drag beyond the threshold since the press
    int clickCount = 0;                  // 1 for a single click
    float pressRealTime = 0;             // real time of the press, seconds
    bool used = false;                   // a handler may set this; kept for the rest of the event
    EventSystem* eventSystem = nullptr;  // the system delivering the event
};

}  // namespace Eng
