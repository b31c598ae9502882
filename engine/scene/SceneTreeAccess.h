// Internal to engine/scene: the scene tree's bookkeeping shared by Node, Component
// and SceneTree (roots, the live-component list, pending Starts, the destroy queue).
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Ref.h"

namespace Eng {

class Node;
class Component;

class SceneTreeAccess {
public:
    static std::vector<std::unique_ptr<Node>>& Roots();
    static void AddLive(Component* c);
    static void SetSlot(Component* c, int slot);
    static void RemoveLive(Component* c);
    static void QueueStart(Component* c);
    static void QueueDestroy(Node* n);
    static void QueueDestroy(Component* c);
    // Runs the destroy sequence of a node or component now.
    static void DestroyNow(Node* n);
    static void DestroyNow(Component* c);

    // Lifecycle hooks of components, callable from scene code.
    static void CallAwake(Component* c);
    static void CallOnEnable(Component* c);
    static void CallStart(Component* c);
    static void CallUpdate(Component* c);
    static void CallLateUpdate(Component* c);
    static void CallOnDisable(Component* c);
    static void CallOnDestroy(Component* c);
};

// Runs a component callback; an exception escaping it is logged, not propagated,
// so one faulty component cannot stop the frame.
template <class F>
void GuardedCall(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("exception in ") + what);
        Log::Exception(e);
    } catch (...) {
        Log::Error(std::string("unknown exception in ") + what);
    }
}

}  // namespace Eng
