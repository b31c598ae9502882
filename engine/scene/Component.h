// Eng::Component: behaviour attached to a Node. The node tree calls the lifecycle
// hooks in the usual engine order: Awake once when the node is first active in the
// hierarchy, OnEnable/OnDisable as the component goes live and not, Start before
// its first Update, OnDestroy when it is deleted. Each component owns a routine
// runner that is stopped when its node is deactivated or destroyed.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Object.h"

namespace Eng {

class Node;
class RectTransform;
class RoutineRunner;

class Component : public Object {
public:
    Component();
    ~Component() override;

    // The node this component is attached to (never null once added).
    Node* node() const { return mNode; }
    RectTransform& Transform() const;

    // The component's own switch; it is live when enabled and its node is active
    // in the hierarchy.
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return mLive; }
    bool HasStarted() const { return mStarted; }

    // Routines bound to this component; StopAll() runs when the node is
    // deactivated or destroyed. Disabling only the component does not stop them.
    RoutineRunner& Routines();

    // Deferred: the component is removed at the end of the frame.
    void Destroy();
    bool IsDestroyPending() const { return mDestroyPending; }

    // Raycast hook used by the event system: true for components that catch the
    // pointer inside their node's rect (graphics with raycastTarget).
    virtual bool IsRaycastTarget() const { return false; }
    // A component on the hit node or any ancestor can refuse a hit point (masks
    // refuse points outside their rect).
    virtual bool IsRaycastLocationValid(Vec2 worldPoint) const { return true; }
    // Selectables (buttons, toggles, input fields) are cut off from pointer events
    // while a canvas group above them says interactable = false.
    virtual bool IsSelectable() const { return false; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // The node's rect size may have changed (size delta, anchors, parent size).
    virtual void OnRectTransformDimensionsChange() {}
    // A child was added, removed, reordered, activated or deactivated.
    virtual void OnTransformChildrenChanged() {}
    // The node moved to another parent.
    virtual void OnTransformParentChanged() {}

private:
    friend class Node;
    friend class SceneTree;
    friend class SceneTreeAccess;

    void Activate();    // node became active in hierarchy (or component added to one)
    void Deactivate();  // node left the active hierarchy
    void GoLive();
    void GoDead();
    void StopRoutines();

    Node* mNode = nullptr;                     // owner, set by Node::AddComponent
    std::unique_ptr<RoutineRunner> mRoutines;  // created on first use
    bool mEnabled = true;                      // the user-facing switch
    bool mAwoken = false;                      // Awake has run
    bool mLive = false;                        // OnEnable ran and OnDisable has not since
    bool mStarted = false;                     // Start has run
    bool mDestroyPending = false;              // queued for the end-of-frame flush
    bool mDestroyed = false;                   // OnDestroy has run
    int mUpdateSlot = -1;                      // index in the scene tree's live list
};

}  // namespace Eng
