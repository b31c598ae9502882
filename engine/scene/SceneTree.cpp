// The scene tree's process-wide state and the per-frame passes: pending Starts,
// Update, LateUpdate and the end-of-frame flush of deferred destroys.
#include "engine/scene/SceneTree.h"

#include <algorithm>
#include <variant>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTreeAccess.h"
#include "engine/scene/layout/LayoutRebuilder.h"

namespace Eng {

namespace {

// Holds the scene's shared lists in one State and drives the frame over them. AddLive gives a
// component a slot in `live` and QueueStart lists it for Start; Update() drains the starts before
// it visits the slots, LateUpdate() visits them again, and FlushDestroyed() deletes what was
// queued. Removal nulls a slot, and gaps are closed when no pass is running, so a hook may remove
// components while the list is being walked.
struct State {
    std::vector<std::unique_ptr<Node>> roots;  // parentless nodes
    std::vector<Component*> live;              // live components; null = removed slot
    int liveCount = 0;                         // non-null entries of `live`
    int iterating = 0;                         // nesting of passes over `live`
    std::vector<Ref<Component>> pendingStart;  // went live, Start not yet run
    std::vector<std::variant<Ref<Node>, Ref<Component>>> destroyQueue;  // deferred destroys
};

State& S() {
    static State* state = new State();  // never freed: components may die during static teardown
    return *state;
}

// Closes the gaps left by removed components, keeping the order and rewriting the slots to match:
// {A, null, C} becomes {A, C} and C's slot goes from 2 to 1. Inside a pass it returns at once,
// because shifting entries under the index loop would make it skip components.
void Compact() {
    State& s = S();
    if (s.iterating > 0 || static_cast<int>(s.live.size()) == s.liveCount) return;
    size_t out = 0;
    for (size_t i = 0; i < s.live.size(); ++i) {
        if (!s.live[i]) continue;
        s.live[out] = s.live[i];
        SceneTreeAccess::SetSlot(s.live[out], static_cast<int>(out));
        ++out;
    }
    s.live.resize(out);
}

void RunStarts() {
    State& s = S();
    // Starts may make more components live; they are started in this same pass.
    for (size_t i = 0; i < s.pendingStart.size(); ++i) {
        Component* c = s.pendingStart[i].Get();
        // Entries that fail this test are lost when the list is cleared, so a component disabled
        // before its Start needs queueing again. HasStarted() makes duplicate entries harmless.
        if (c && c->IsActiveAndEnabled() && !c->HasStarted()) SceneTreeAccess::CallStart(c);
    }
    s.pendingStart.clear();
}

template <class F>
void ForEachLive(F&& f) {
    State& s = S();
    ++s.iterating;
    // Components made live during the pass wait for the next frame (after Start).
    const size_t count = s.live.size();
    for (size_t i = 0; i < count; ++i) {
        // Read from the vector on each turn, because an earlier callback may have nulled this slot
        // or made the storage move.
        Component* c = s.live[i];
        if (c && c->HasStarted()) f(c);
    }
    --s.iterating;
    Compact();
}

}  // namespace

// --- SceneTreeAccess ---------------------------------------------------------

std::vector<std::unique_ptr<Node>>& SceneTreeAccess::Roots() {
    return S().roots;
}
void SceneTreeAccess::SetSlot(Component* c, int slot) {
    c->mUpdateSlot = slot;
}

// The slot index doubles as the membership flag: a negative slot means not listed, so adding twice
// or removing twice changes nothing.
void SceneTreeAccess::AddLive(Component* c) {
    State& s = S();
    if (c->mUpdateSlot >= 0) return;
    c->mUpdateSlot = static_cast<int>(s.live.size());
    s.live.push_back(c);
    ++s.liveCount;
}

void SceneTreeAccess::RemoveLive(Component* c) {
    State& s = S();
    if (c->mUpdateSlot < 0) return;
    s.live[c->mUpdateSlot] = nullptr;
    c->mUpdateSlot = -1;
    --s.liveCount;
    Compact();
}

void SceneTreeAccess::QueueStart(Component* c) {
    S().pendingStart.emplace_back(c);
}
// The queue holds weak handles, so an object queued twice is deleted once; the second entry then
// reads null.
void SceneTreeAccess::QueueDestroy(Node* n) {
    S().destroyQueue.emplace_back(Ref<Node>(n));
}
void SceneTreeAccess::QueueDestroy(Component* c) {
    S().destroyQueue.emplace_back(Ref<Component>(c));
}

// Callbacks run while the node is still attached. Detach() then hands over ownership, the reset
// deletes the node, and the parent is notified last, when the child is gone.
void SceneTreeAccess::DestroyNow(Node* n) {
    Ref<Node> ref(n);
    n->RunDestroyCallbacks();
    if (!ref) return;  // a callback already deleted it
    Node* parent = n->Parent();
    std::unique_ptr<Node> owned = n->Detach();
    owned.reset();
    if (parent) parent->NotifyChildrenChanged();
}

void SceneTreeAccess::DestroyNow(Component* c) {
    Ref<Component> ref(c);
    if (!c->mDestroyed) {
        c->Deactivate();
        // Set before OnDestroy, so a destroy requested from inside the hook does not run the
        // sequence again.
        c->mDestroyed = true;
        if (c->mAwoken) CallOnDestroy(c);
    }
    if (!ref) return;
    Node* node = c->node();
    auto& list = node->mComponents;
    // Looked up by address after the hooks, since they may have changed the node's component list.
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

void SceneTreeAccess::CallAwake(Component* c) {
    GuardedCall("Awake", [c] { c->Awake(); });
}
void SceneTreeAccess::CallOnEnable(Component* c) {
    GuardedCall("OnEnable", [c] { c->OnEnable(); });
}
void SceneTreeAccess::CallStart(Component* c) {
    // Set before the call, so a Start that throws is not tried again.
    c->mStarted = true;
    GuardedCall("Start", [c] { c->Start(); });
}
void SceneTreeAccess::CallUpdate(Component* c) {
    GuardedCall("Update", [c] { c->Update(); });
}
void SceneTreeAccess::CallLateUpdate(Component* c) {
    GuardedCall("LateUpdate", [c] { c->LateUpdate(); });
}
void SceneTreeAccess::CallOnDisable(Component* c) {
    GuardedCall("OnDisable", [c] { c->OnDisable(); });
}
void SceneTreeAccess::CallOnDestroy(Component* c) {
    GuardedCall("OnDestroy", [c] { c->OnDestroy(); });
}

// --- SceneTree ----------------------------------------------------------------

void SceneTree::Update() {
    RunStarts();
    ForEachLive([](Component* c) {
        if (c->IsActiveAndEnabled()) SceneTreeAccess::CallUpdate(c);
    });
}

void SceneTree::LateUpdate() {
    ForEachLive([](Component* c) {
        if (c->IsActiveAndEnabled()) SceneTreeAccess::CallLateUpdate(c);
    });
}

void SceneTree::FlushDestroyed() {
    State& s = S();
    // OnDestroy may queue more destroys; they are flushed in the same call.
    while (!s.destroyQueue.empty()) {
        // Moved out first, so destroys queued by a hook land in a separate list and not in the one
        // being walked.
        auto batch = std::move(s.destroyQueue);
        s.destroyQueue.clear();
        for (auto& entry : batch) {
            if (auto* n = std::get_if<Ref<Node>>(&entry)) {
                if (Node* node = n->Get()) SceneTreeAccess::DestroyNow(node);
            } else if (Component* c = std::get<Ref<Component>>(entry).Get()) {
                SceneTreeAccess::DestroyNow(c);
            }
        }
    }
}

std::vector<Node*> SceneTree::Roots() {
    std::vector<Node*> out;
    for (const auto& r : S().roots) out.push_back(r.get());
    return out;
}

int SceneTree::LiveComponentCount() {
    return S().liveCount;
}

void SceneTree::DestroyAll() {
    // Weak handles to a snapshot: destroying one root changes the root list and its callbacks may
    // delete other roots.
    std::vector<Ref<Node>> roots;
    for (Node* root : Roots()) roots.emplace_back(root);
    for (auto& root : roots)
        if (Node* n = root.Get()) SceneTreeAccess::DestroyNow(n);
    FlushDestroyed();
    S().pendingStart.clear();
    LayoutRebuilder::Clear();
}

}  // namespace Eng
