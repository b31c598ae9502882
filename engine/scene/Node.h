// Eng::Node: a named object in the scene tree with an active flag, ordered children
// (sibling order is draw order), a rect transform and components. Parentless nodes
// are roots owned by the SceneTree; destroying is deferred to the end of the frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Result.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Ref.h"

namespace Eng {

class Node final : public Object {
public:
    // A new node under `parent`, or a new scene root when parent is null.
    static Node* Create(std::string name, Node* parent = nullptr);
    Node* CreateChild(std::string name) { return Create(std::move(name), this); }
    ~Node() override;

    const std::string& Name() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

    // --- activity -------------------------------------------------------------
    bool ActiveSelf() const { return mActiveSelf; }
    // True when this node and all its ancestors are active ("shown").
    bool ActiveInHierarchy() const { return mActiveInHierarchy; }
    void SetActive(bool active);

    // --- hierarchy ------------------------------------------------------------
    Node* Parent() const { return mParent; }
    int ChildCount() const { return static_cast<int>(mChildren.size()); }
    Node* Child(int index) const;
    std::vector<Node*> Children() const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Moves this node under `parent` (null: becomes a root) as its last child.
    // keepWorld keeps the world position, rotation and scale of the pivot;
    // otherwise the local values are kept.
    void SetParent(Node* parent, bool keepWorld);
    // True when `ancestor` is this node or one of its ancestors.
    bool IsChildOf(const Node* ancestor) const;
    // Slash-separated names from the scene root, for messages.
    std::string Path() const;

    // Finds by path "a/b/c": the first name may be any descendant (the nearest,
    // breadth-first; a direct child wins), the following names are direct children.
    // Empty path or "." is this node.
    Node* Find(std::string_view path) const;
    // Direct child by name.
    Node* FindChild(std::string_view name) const;
    // A part of a template instance: the node at `path` with a component T (T = Node
    // asks for the node only). The error names the template and the path.
    template <class T>
    Result<T*> FindPart(std::string_view path) const;
    // FindPart that logs the error and returns null.
    template <class T>
    T* Find(std::string_view path) const;

    // --- transform ------------------------------------------------------------
    RectTransform& Transform() { return mTransform; }
    const RectTransform& Transform() const { return mTransform; }

    // --- components -----------------------------------------------------------
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        AddComponent(std::unique_ptr<Component>(std::move(owned)));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component);
    int ComponentCount() const { return static_cast<int>(mComponents.size()); }
    Component* ComponentAt(int index) const { return mComponents[index].get(); }

    // T may be a component class or an interface a component implements.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : mComponents)
            if (!c->mDestroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : mComponents)
            if (!c->mDestroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth-first from this node (included); inactive nodes only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !mActiveInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : mChildren)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This node (included) and its ancestors, nearest first.
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->mParent)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }

    // --- destruction ----------------------------------------------------------
    // Deferred to SceneTree::FlushDestroyed() at the end of the frame; refs to the
    // node and its components go null then.
    void Destroy();
    bool IsDestroyPending() const { return mDestroyPending; }
    // Runs OnDisable/OnDestroy and deletes now. Not for use inside this subtree's
    // own callbacks; the frame uses the deferred Destroy().
    void DestroyImmediate();

    // Set on the root of a template instance (and nested instances).
    const std::string& TemplateName() const { return mTemplateName; }
    void SetTemplateName(std::string name) { mTemplateName = std::move(name); }
    // The nearest template instance this node belongs to ("" when none).
    const std::string& OwningTemplate() const;

private:
    friend class SceneTree;
    friend class SceneTreeAccess;
    friend class RectTransform;
    explicit Node(std::string name);

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !mActiveInHierarchy) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (const auto& child : mChildren) child->CollectInChildren<T>(out, includeInactive);
    }
    static std::string DemangledName(const std::type_info& type);
    static void LogPartError(const std::string& message);
    Result<Node*> FindPartNode(std::string_view path, const std::type_info* type) const;
    Error MissingPart(std::string_view path, const std::type_info& type, bool nodeFound) const;

    void UpdateActiveInHierarchy(bool parentActive);
    void NotifyChildrenChanged();
    void NotifyDimensionsChanged();
    void NotifyParentChanged();
    void RunDestroyCallbacks();
    std::unique_ptr<Node> Detach();
    void Attach(std::unique_ptr<Node> self, Node* parent);

    std::string mName;                                    // the node's name, used by paths
    Node* mParent = nullptr;                              // null for scene roots
    std::vector<std::unique_ptr<Node>> mChildren;         // in draw order
    std::vector<std::unique_ptr<Component>> mComponents;  // in the order added
    RectTransform mTransform{this};                       // placement in the parent rect
    std::string mTemplateName;                            // template this node instantiates
    bool mActiveSelf = true;                              // own flag
    bool mActiveInHierarchy = false;                      // own flag and all ancestors'
    bool mDestroyPending = false;                         // queued for the flush
    bool mDestroying = false;                             // destroy callbacks running
};

template <class T>
Result<T*> Node::FindPart(std::string_view path) const {
    if constexpr (std::is_same_v<T, Node>) {
        auto found = FindPartNode(path, nullptr);
        if (!found.ok()) return Error{found.error()};
        return const_cast<Node*>(found.value());
    } else {
        auto found = FindPartNode(path, &typeid(T));
        if (!found.ok()) return Error{found.error()};
        if (T* t = found.value()->template GetComponent<T>()) return t;
        return MissingPart(path, typeid(T), true);
    }
}

template <class T>
T* Node::Find(std::string_view path) const {
    auto part = FindPart<T>(path);
    if (part.ok()) return part.value();
    LogPartError(part.error());
    return nullptr;
}

}  // namespace Eng
