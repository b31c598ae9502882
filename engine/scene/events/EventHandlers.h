// Pointer, selection and keyboard handler interfaces. A component implements the
// ones it wants; the event system finds them with dynamic_cast while bubbling from
// the hit node up to the nearest node that handles the event type.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/events/KeyEventData.h"
#include "engine/scene/events/PointerEventData.h"

namespace Eng {

class Node;

// A raycast target whose node shows a scene of its own (a 3D view) behind the UI drawn
// over it. When it is the topmost target under the pointer, the event system asks it for
// the node of its scene under the point, and that node receives the event (bubbling up
// through its parents as usual); with none, the target itself receives it.
class IRaycastForwarder {
public:
    virtual ~IRaycastForwarder() = default;
    // The nodes of the scene hit at a UI point, nearest first (empty for none).
    virtual std::vector<Node*> ForwardRaycast(Vec2 uiPoint) const = 0;
    // Where a node of the scene appears, in UI points; false when it is behind the
    // viewer or outside the target's rect.
    virtual bool ProjectToUI(const Node* node, Vec2& uiPoint) const = 0;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
// Sent every node from the newly hovered target up to the common ancestor.
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
// At the press, to the drag handler that may drag (scroll views stop inertia here).
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};
// Sent once to the nearest long-press handler at the press when the press has stayed
// down, without moving beyond the drag threshold, for LongPressSeconds() of real time.
// Such a press no longer clicks when it is released.
class ILongPressHandler {
public:
    virtual ~ILongPressHandler() = default;
    virtual float LongPressSeconds() const { return 1.0f; }
    virtual void OnLongPress(PointerEventData& e) = 0;
};
// The pressed node's nearest ISelectHandler becomes the selected object; keyboard
// events go to the selected object first.
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
    virtual void OnDeselect() {}
};
class IKeyHandler {
public:
    virtual ~IKeyHandler() = default;
    virtual void OnKeyDown(KeyEventData& e) {}
    virtual void OnKeyUp(KeyEventData& e) {}
    virtual void OnTextInput(KeyEventData& e) {}
};

}  // namespace Eng
