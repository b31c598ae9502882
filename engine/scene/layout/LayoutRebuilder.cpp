// The layout pass: dirty roots are rebuilt in two phases per axis, element inputs
// children first, then controllers parents first, so nested fitters and groups
// see their children's sizes before they place them.
#include "engine/scene/layout/LayoutRebuilder.h"

#include <algorithm>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/SceneTreeAccess.h"
#include "engine/scene/layout/LayoutInterfaces.h"

namespace Eng {

namespace {

std::vector<Ref<Node>>& Dirty() {
    static std::vector<Ref<Node>> dirty;  // layout roots waiting for the pass
    return dirty;
}

template <class I, class F>
void ForLive(Node* n, F&& f) {
    for (int i = 0; i < n->ComponentCount(); ++i) {
        Component* c = n->ComponentAt(i);
        if (c->IsActiveAndEnabled())
            if (auto* x = dynamic_cast<I*>(c)) GuardedCall("layout", [&] { f(*x); });
    }
}

void CalculateInputs(Node* n, bool horizontal) {
    if (!n->ActiveInHierarchy()) return;
    for (Node* child : n->Children()) CalculateInputs(child, horizontal);
    ForLive<ILayoutElement>(n, [horizontal](ILayoutElement& e) {
        if (horizontal)
            e.CalculateLayoutInputHorizontal();
        else
            e.CalculateLayoutInputVertical();
    });
}

void SetLayouts(Node* n, bool horizontal) {
    if (!n->ActiveInHierarchy()) return;
    ForLive<ILayoutController>(n, [horizontal](ILayoutController& c) {
        if (horizontal)
            c.SetLayoutHorizontal();
        else
            c.SetLayoutVertical();
    });
    for (Node* child : n->Children()) SetLayouts(child, horizontal);
}

int Depth(const Node* n) {
    int d = 0;
    for (; n; n = n->Parent()) ++d;
    return d;
}

}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(Node* node) {
    if (!node) return;
    Node* root = node;
    // Climb while the parent is a layout group: a group sizes its children, so the
    // outermost group of the chain must rebuild.
    for (Node* p = node->Parent(); p && p->GetComponent<ILayoutGroup>(); p = p->Parent()) root = p;
    auto& dirty = Dirty();
    if (std::find(dirty.begin(), dirty.end(), Ref<Node>(root)) == dirty.end()) dirty.emplace_back(root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(Node* node) {
    if (!node) return;
    CalculateInputs(node, true);
    SetLayouts(node, true);
    CalculateInputs(node, false);
    SetLayouts(node, false);
}

void LayoutRebuilder::RebuildAll() {
    // Controllers may mark more nodes; those wait for the next frame's pass.
    auto batch = std::move(Dirty());
    Dirty().clear();
    std::vector<Node*> roots;
    for (auto& r : batch)
        if (Node* n = r.Get()) roots.push_back(n);
    // Inner roots first, so an outer fitter sees their final sizes.
    std::stable_sort(roots.begin(), roots.end(), [](Node* a, Node* b) { return Depth(a) > Depth(b); });
    for (Node* n : roots) ForceRebuildLayoutImmediate(n);
}

int LayoutRebuilder::PendingCount() {
    return static_cast<int>(Dirty().size());
}

void LayoutRebuilder::Clear() {
    Dirty().clear();
}

}  // namespace Eng
