// Node tree: creation, parenting, sibling order, activation propagation, lookup by
// path and the deferred destroy. Callbacks run while the tree is walked, so walks
// take snapshots of the children and re-check state after each callback.
#include "engine/scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "engine/core/Log.h"
#include "engine/scene/SceneTreeAccess.h"

namespace Eng {

Node::Node(std::string name) : mName(std::move(name)) {}

// The explicit clears fix the teardown order. Left to the language, members die in reverse
// declaration order, so the transform and components would go before the children.
Node::~Node() {
    // Children first, so a component never outlives the node it points at.
    mChildren.clear();
    // Components go while mTransform and mName are still alive, so a component destructor that
    // reaches back through its node finds them intact.
    mComponents.clear();
}

// The constructor is private, so std::make_unique cannot reach it. The raw pointer is taken before
// ownership moves into the parent's list or the root list, which keeps the node alive afterwards.
Node* Node::Create(std::string name, Node* parent) {
    std::unique_ptr<Node> owned(new Node(std::move(name)));
    Node* raw = owned.get();
    raw->Attach(std::move(owned), parent);
    return raw;
}

// Puts the node at the end of its new list, then settles its activity. The node is already in the
// list when activation callbacks run, so they can walk the tree and find it.
void Node::Attach(std::unique_ptr<Node> self, Node* parent) {
    mParent = parent;
    if (parent)
        parent->mChildren.push_back(std::move(self));
    else
        SceneTreeAccess::Roots().push_back(std::move(self));
    // Rects and world matrices are resolved against the parent, so cached ones no longer hold.
    // This comes before activation because callbacks may query the transform.
    RectTransform::InvalidateAll();
    // A root has no parent to hide it, so it counts as having an active one. On a move, callbacks
    // fire only if the effective state differs from the one kept through Detach().
    UpdateActiveInHierarchy(parent ? parent->mActiveInHierarchy : true);
}

// Hands ownership to the caller, who must keep the result or the node is deleted. Returns null if
// the node is not in its list. mActiveInHierarchy is left as it was, so moving between two active
// parents causes no disable and enable.
std::unique_ptr<Node> Node::Detach() {
    auto& list = mParent ? mParent->mChildren : SceneTreeAccess::Roots();
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<Node> self;
    if (it != list.end()) {
        self = std::move(*it);
        list.erase(it);
    }
    mParent = nullptr;
    RectTransform::InvalidateAll();
    return self;
}

Node* Node::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return mChildren[index].get();
}

std::vector<Node*> Node::Children() const {
    std::vector<Node*> out;
    out.reserve(mChildren.size());
    for (const auto& c : mChildren) out.push_back(c.get());
    return out;
}

// Linear search of the parent's children, or of the roots for a parentless node; -1 when the node
// is in neither.
int Node::SiblingIndex() const {
    const auto& list = mParent ? mParent->mChildren : SceneTreeAccess::Roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void Node::SetSiblingIndex(int index) {
    auto& list = mParent ? mParent->mChildren : SceneTreeAccess::Roots();
    const int current = SiblingIndex();
    if (current < 0) return;
    // The list holds at least this node here, so the upper bound is never below zero.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == current) return;
    auto self = std::move(list[current]);
    // After the erase, the index refers to the shortened list, which makes it the final position.
    // Moving A to 2 in A B C D gives B C D, then B C A D.
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, std::move(self));
    if (mParent) mParent->NotifyChildrenChanged();
}

void Node::SetAsLastSibling() {
    const auto& list = mParent ? mParent->mChildren : SceneTreeAccess::Roots();
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

// The walk starts at the node itself, so a node counts as its own child. A null ancestor gives
// false.
bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->mParent)
        if (n == ancestor) return true;
    return false;
}

// Reads the world placement, moves the node, restores the placement if asked, and only then
// notifies. Setting the current parent again does nothing, not even a reorder.
void Node::SetParent(Node* parent, bool keepWorld) {
    if (parent == mParent) return;
    // IsChildOf() includes the node itself, so this also rejects parent == this. A cycle would
    // make every walk up the parents endless.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent: '" + parent->Path() + "' is inside '" + Path() +
                   "'; a node cannot move under itself");
        return;
    }
    // Must be read before Detach(), because these values depend on the old parent chain.
    const Vec2 worldPos = mTransform.WorldPosition();
    const float worldRot = mTransform.WorldRotationZ();
    const Vec2 worldScale = mTransform.WorldScale();

    Node* old = mParent;
    std::unique_ptr<Node> self = Detach();
    Attach(std::move(self), parent);

    if (keepWorld) {
        // Identity values stand in for the parent when the node becomes a root.
        Vec2 parentScale{1, 1};
        float parentRot = 0;
        if (parent) {
            parentScale = parent->Transform().WorldScale();
            parentRot = parent->Transform().WorldRotationZ();
        }
        const Vec3 ls = mTransform.LocalScale();
        // World scale is the product along the chain, so the local part is a quotient: world 2
        // under a parent of 4 gives 0.5. A parent scale of zero has no quotient, and the local
        // scale stays.
        const float sx = parentScale.x != 0 ? worldScale.x / parentScale.x : ls.x;
        const float sy = parentScale.y != 0 ? worldScale.y / parentScale.y : ls.y;
        mTransform.SetLocalScale(Vec3{sx, sy, ls.z});
        const Vec3 lr = mTransform.LocalRotation();
        // Rotations add up along the chain: world 90 under a parent at 30 leaves 60 local.
        mTransform.SetLocalRotation(Vec3{lr.x, lr.y, worldRot - parentRot});
        mTransform.SetWorldPosition(worldPos);
    }
    // Sent once the node is in place, so handlers on both parents see the final child lists and
    // transform.
    if (old) old->NotifyChildrenChanged();
    if (parent) parent->NotifyChildrenChanged();
    NotifyParentChanged();
    NotifyDimensionsChanged();
}

std::string Node::Path() const {
    std::string path = mName;
    for (const Node* n = mParent; n; n = n->mParent) path = n->mName + "/" + path;
    return path;
}

Node* Node::FindChild(std::string_view name) const {
    for (const auto& c : mChildren)
        if (c->mName == name) return c.get();
    return nullptr;
}

// Consumes one name per pass, moving current along. Only the nearest match for the first name is
// tried: if it lacks the next name, the result is null even when a deeper namesake has it.
Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    bool first = true;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        // Without a slash, the position is npos and substr takes the whole rest. Empty names are
        // skipped, so "a/" finds the same node as "a".
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty() || name == ".") {
            first = false;  // "./a": a must be a direct child
            continue;
        }
        if (name == "..") {
            current = current->mParent;
            // A ".." above a scene root has nowhere to go.
            if (!current) return nullptr;
            first = false;
            continue;
        }
        const Node* next = current->FindChild(name);
        if (!next && first) {
            // The first name may be any descendant: nearest first (breadth-first).
            std::deque<const Node*> queue;
            // The queue holds whole levels in order, so a shallower match wins over a deeper one,
            // and earlier siblings win within a level.
            for (const auto& c : current->mChildren) queue.push_back(c.get());
            while (!queue.empty() && !next) {
                const Node* n = queue.front();
                queue.pop_front();
                if (n->mName == name) {
                    next = n;
                    break;
                }
                for (const auto& c : n->mChildren) queue.push_back(c.get());
            }
        }
        if (!next) return nullptr;
        current = next;
        first = false;
    }
    return const_cast<Node*>(current);
}

const std::string& Node::OwningTemplate() const {
    // The method returns a reference, so the fallback must outlive the call.
    static const std::string NONE;
    for (const Node* n = this; n; n = n->mParent)
        if (!n->mTemplateName.empty()) return n->mTemplateName;
    return NONE;
}

// Falls back to the raw type name if demangling fails. The leading namespace is dropped, so
// Eng::Node reads as Node.
std::string Node::DemangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    // __cxa_demangle allocates the buffer with malloc, so the caller frees it; free accepts null.
    std::free(name);
    if (result.rfind("Eng::", 0) == 0) result = result.substr(5);
    return result;
}

void Node::LogPartError(const std::string& message) {
    Log::Error(message);
}

// Names the owning template if there is one, otherwise the node's full path. nodeFound tells a
// node without the component apart from a path that led nowhere.
Error Node::MissingPart(std::string_view path, const std::type_info& type, bool nodeFound) const {
    const std::string& tmpl = OwningTemplate();
    std::string where = tmpl.empty() ? "node '" + Path() + "'" : "template '" + tmpl + "'";
    std::string what = nodeFound ? "part '" + std::string(path) + "' has no " + DemangledName(type)
                                 : "missing part '" + std::string(path) + "' (" + DemangledName(type) + ")";
    return Fail(where + ": " + what);
}

Result<Node*> Node::FindPartNode(std::string_view path, const std::type_info* type) const {
    if (Node* n = Find(path)) return n;
    return MissingPart(path, type ? *type : typeid(Node), false);
}

void Node::SetActive(bool active) {
    if (mActiveSelf == active) return;
    mActiveSelf = active;
    // Under an inactive parent the effective state stays false, so no lifecycle callback runs, yet
    // the parent is still told about the changed flag.
    UpdateActiveInHierarchy(mParent ? mParent->mActiveInHierarchy : true);
    if (mParent) mParent->NotifyChildrenChanged();
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && mActiveSelf && !mDestroying;
    // An unchanged state ends the walk here, since descendants depend on this node only through
    // that state.
    if (now == mActiveInHierarchy) return;
    mActiveInHierarchy = now;
    // Components first, then children, parents before children; after every
    // callback the walk stops if a callback flipped this node back.
    for (size_t i = 0; i < mComponents.size(); ++i) {
        if (mActiveInHierarchy != now) return;
        Component* c = mComponents[i].get();
        if (now)
            c->Activate();
        else
            c->Deactivate();
    }
    for (Node* child : Children()) {
        if (mActiveInHierarchy != now) return;
        // A callback may have moved the child elsewhere; its new parent has then already settled
        // its state.
        if (child->mParent == this) child->UpdateActiveInHierarchy(mActiveInHierarchy);
    }
}

Component* Node::AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The owner and the list entry must be set before Activate(), which reads mNode and may run
    // Awake, where GetComponent() should already find this component.
    raw->mNode = this;
    mComponents.push_back(std::move(component));
    if (mActiveInHierarchy) raw->Activate();
    return raw;
}

void Node::NotifyChildrenChanged() {
    // Indexing with a fresh size check survives a callback that adds a component and makes the
    // vector reallocate; iterators would not.
    for (size_t i = 0; i < mComponents.size(); ++i) {
        Component* c = mComponents[i].get();
        if (c->mLive) GuardedCall("OnTransformChildrenChanged", [c] { c->OnTransformChildrenChanged(); });
    }
}

void Node::NotifyParentChanged() {
    for (size_t i = 0; i < mComponents.size(); ++i) {
        Component* c = mComponents[i].get();
        if (c->mLive) GuardedCall("OnTransformParentChanged", [c] { c->OnTransformParentChanged(); });
    }
}

// Tells this node's live components first, then descends through stretched children. A child with
// equal anchors takes its size from its size delta alone, so its whole branch is skipped.
void Node::NotifyDimensionsChanged() {
    for (size_t i = 0; i < mComponents.size(); ++i) {
        Component* c = mComponents[i].get();
        if (c->mLive)
            GuardedCall("OnRectTransformDimensionsChange", [c] { c->OnRectTransformDimensionsChange(); });
    }
    // Only children that stretch along some axis change size with their parent.
    for (const auto& child : mChildren) {
        const RectTransform& t = child->mTransform;
        if (t.AnchorMin().x != t.AnchorMax().x || t.AnchorMin().y != t.AnchorMax().y)
            child->NotifyDimensionsChanged();
    }
}

void Node::Destroy() {
    if (mDestroyPending) return;
    mDestroyPending = true;
    SceneTreeAccess::QueueDestroy(this);
}

void Node::DestroyImmediate() {
    SceneTreeAccess::DestroyNow(this);
}

void Node::RunDestroyCallbacks() {
    // OnDisable for the live part of the subtree, then OnDestroy for every
    // component that was awoken.
    mDestroying = true;
    // mDestroying already forces the state to false, so a callback calling SetActive(true) cannot
    // revive the node during teardown.
    UpdateActiveInHierarchy(false);
    for (size_t i = 0; i < mComponents.size(); ++i) {
        Component* c = mComponents[i].get();
        if (c->mDestroyed) continue;
        // Catches a component still live after the walk, so OnDisable precedes OnDestroy.
        if (c->mLive) c->Deactivate();
        // Set before OnDestroy so that GetComponent() no longer returns it and SetEnabled() cannot
        // make it live again.
        c->mDestroyed = true;
        c->StopRoutines();
        if (c->mAwoken) SceneTreeAccess::CallOnDestroy(c);
    }
    for (Node* child : Children())
        if (child->mParent == this) child->RunDestroyCallbacks();
}

}  // namespace Eng
