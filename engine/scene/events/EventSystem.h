// Eng::EventSystem: turns the backend's pointer and keyboard input into handler
// calls on the scene. Pointer events go to the topmost raycast target under the
// pointer (reverse draw order) and bubble up to the nearest node handling the
// event type. One pointer at a time: a second pointer id pressed while one is
// down is ignored. Keys go to the selected object, then to global listeners.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/events/KeyEventData.h"
#include "engine/scene/events/PointerEventData.h"

namespace Eng {

class Component;
class Node;
class UIRoot;

class EventSystem {
public:
    explicit EventSystem(UIRoot& root);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The most recently created event system still alive.
    static EventSystem* Current();
    UIRoot& Root() const { return *mRoot; }

    // --- feed API used by the backends (screen pixels, top-left origin) ----------
    void PointerDown(int pointerId, Vec2 screenPos);
    void PointerMove(int pointerId, Vec2 screenPos);
    void PointerUp(int pointerId, Vec2 screenPos);
    // Wheel steps at the last known pointer position (y > 0 scrolls up).
    void Scroll(Vec2 delta);
    void KeyDown(KeyCode key);
    void KeyUp(KeyCode key);
    void TextInput(std::string utf8);
    // Ends the current press without a click (window lost focus, touch cancelled):
    // the pressed node gets its up, a running drag its end.
    void PointerCancel();

    // Once per frame, after the backend's input: turns a press held long enough into a
    // long press (ILongPressHandler).
    void Tick();

    // Test and automation helper: presses and releases at the centre of `node`'s
    // rect. Returns false (and sends nothing) when the node is not shown or
    // something else is on top there.
    bool Tap(Node* node, int pointerId = 0);

    // --- queries ---------------------------------------------------------------
    // The topmost raycast target at a UI point, or null.
    Node* Raycast(Vec2 uiPoint) const;
    // Every raycast target at the point, topmost first.
    std::vector<Node*> RaycastAll(Vec2 uiPoint) const;
    bool IsPointerDown() const { return mPressedId >= 0; }
    bool IsPointerOverUI() const;
    bool IsKeyHeld(KeyCode key) const { return mHeldKeys.count(static_cast<int>(key)) > 0; }

    // --- polled input state ------------------------------------------------------
    // For controllers that read the pointer each frame instead of handling events (a
    // camera dragged around a scene, a pattern lock). Published by Tick(), so it holds
    // still for the whole frame: the movement is what arrived since the last frame.
    // Pointer id 0 is the mouse; any other id is a touch.
    struct PolledPointer {
        int touchCount = 0;              // touches down now (the backend reports one at a time)
        bool mouseHeld = false;          // the mouse button is down
        bool pressedThisFrame = false;   // a press (mouse or touch) began since the last frame
        bool releasedThisFrame = false;  // a press ended or was cancelled since the last frame
        Vec2 screenPosition;             // last pointer position, screen pixels (top-left origin)
        Vec2 position;                   // the same in UI units
        Vec2 screenDelta;                // movement since the last frame, screen pixels (y down)
        Vec2 delta;                      // the same in UI units (y up)
    };
    const PolledPointer& Polled() const { return mPolled; }

    // --- selection -------------------------------------------------------------
    // The component keyboard events go to first (usually an ISelectHandler).
    Component* Selected() const { return mSelected.Get(); }
    void SetSelected(Component* component);

    // --- global key listeners ----------------------------------------------------
    // Called for every key/text event the selected object did not mark used.
    int AddKeyListener(std::function<void(KeyEventData&)> listener);
    void RemoveKeyListener(int id);

    // Movement in screen pixels beyond which a press turns into a drag and can no
    // longer click.
    float dragThresholdPixels = 10.0f;
    // Off (the game's setting): a second pointer is ignored while one is down. On:
    // a new pointer takes over, cancelling the press of the old one (this event
    // system tracks one press at a time either way).
    bool multiTouch = false;

private:
    struct PointerState {
        int id = -1;                    // pointer id, -1 when no press is active
        Vec2 screenPos;                 // last screen position
        Vec2 pressScreenPos;            // screen position at the press
        Ref<Node> press;                // receiver of the press (down handler or click handler)
        Ref<Node> click;                // nearest click handler at the press
        Ref<Node> drag;                 // nearest drag handler at the press
        bool dragging = false;          // begin-drag has been sent
        bool eligibleForClick = false;  // no movement beyond the threshold yet
        Ref<Node> longPress;            // nearest long-press handler at the press
        double pressRealTime = 0;       // real time of the press
        bool longPressSent = false;     // the long press has been delivered
    };

    PointerEventData MakeData(int pointerId, Vec2 screenPos);
    void PublishPolled();
    void UpdateHover(PointerEventData& e);
    void DeliverKey(KeyEventData& e);

    UIRoot* mRoot;                      // the canvas raycasts run against
    PointerState mPointer;              // the one active press
    int mPressedId = -1;                // id of the pointer that is down, -1 when none
    Vec2 mLastScreenPos;                // for scroll events
    Vec2 mLastUIPos;                    // for deltas
    std::vector<Ref<Node>> mHovered;    // nodes the pointer is inside, target first
    Ref<Component> mSelected;           // keyboard focus
    std::unordered_set<int> mHeldKeys;  // keys down now
    struct KeyListener {
        int id;                                 // handle for RemoveKeyListener
        std::function<void(KeyEventData&)> fn;  // the callback
    };
    std::vector<KeyListener> mKeyListeners;  // in registration order
    int mNextListenerId = 1;                 // next handle
    PolledPointer mPolled;                   // what Polled() shows this frame
    Vec2 mMovedSinceTick;                    // pointer movement since the last Tick, screen pixels
    bool mPressedSinceTick = false;          // a press began since the last Tick
    bool mReleasedSinceTick = false;         // a press ended since the last Tick
    Vec2 mPolledLastScreen;                  // the pointer position at the last move
    bool mHavePolledLast = false;            // mPolledLastScreen holds a position
};

}  // namespace Eng
