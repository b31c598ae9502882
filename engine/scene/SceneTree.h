// Eng::SceneTree: the process-wide owner of the scene roots and the driver of the
// per-frame component passes. The frame loop calls Update(), LateUpdate() and, at
// the very end of the frame, FlushDestroyed().
#pragma once

#include <vector>

namespace Eng {

class Node;
class Component;

class SceneTree {
public:
    // Start() for components that went live since the last call, then Update() of
    // every live, started component (in the order they went live).
    static void Update();
    // LateUpdate() of every live, started component.
    static void LateUpdate();
    // Deletes everything Destroy() queued this frame (and what their OnDestroy
    // queues in turn). Refs to them go null.
    static void FlushDestroyed();

    // Parentless nodes, in creation order.
    static std::vector<Node*> Roots();
    // Number of live (enabled and active) components; for tests and stats.
    static int LiveComponentCount();
    // Destroys every root now (tests, shutdown).
    static void DestroyAll();

private:
    friend class Node;
    friend class Component;
};

}  // namespace Eng
