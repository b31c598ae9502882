// The layout pass: marking climbs to the outermost layout group, inputs are
// calculated children first, controllers run parents first, horizontal first.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/scene/layout/LayoutInterfaces.h"
#include "engine/scene/layout/LayoutRebuilder.h"
#include "engine/scene/layout/LayoutUtility.h"

namespace Eng::Test {
namespace {

using V = std::vector<std::string>;

// A layout input with a fixed preferred width. Each input callback logs the tag plus its axis, so
// the journal gives the exact order of the pass.
class Leaf : public Component, public ILayoutElement {
public:
    explicit Leaf(std::string t, float w = 10, int priority = 1)
        : tag(std::move(t)), width(w), prio(priority) {}
    std::string tag;
    float width;
    int prio;
    void CalculateLayoutInputHorizontal() override { Journal().push_back(tag + ".inH"); }
    void CalculateLayoutInputVertical() override { Journal().push_back(tag + ".inV"); }
    float PreferredWidth() const override { return width; }
    int LayoutPriority() const override { return prio; }
};

// Inherits Leaf's input callbacks, so one component is both input and controller and logs in both
// halves of each axis.
class Group : public Leaf, public ILayoutGroup {
public:
    using Leaf::Leaf;
    void SetLayoutHorizontal() override { Journal().push_back(tag + ".setH"); }
    void SetLayoutVertical() override { Journal().push_back(tag + ".setV"); }
};

class LayoutPass : public SceneTest {};

TEST_F(LayoutPass, MarkingClimbsGroupsAndThePassRunsInputsUpAndControllersDown) {
    Node* outer = Node::Create("outer");
    outer->AddComponent<Group>("outer");
    Node* inner = outer->CreateChild("inner");
    inner->AddComponent<Group>("inner");
    Node* leaf = inner->CreateChild("leaf");
    leaf->AddComponent<Leaf>("leaf");
    Node* hidden = inner->CreateChild("hidden");
    hidden->AddComponent<Leaf>("hidden");
    hidden->SetActive(false);

    // The climb goes from leaf through inner to outer, the last ancestor with a group, so outer is
    // the root that gets queued.
    LayoutRebuilder::MarkLayoutForRebuild(leaf);
    LayoutRebuilder::MarkLayoutForRebuild(inner);  // same root: marked once
    EXPECT_EQ(LayoutRebuilder::PendingCount(), 1);
    LayoutRebuilder::RebuildAll();
    // The horizontal axis finishes, controllers included, before any vertical input is read, so
    // vertical inputs can rely on final widths. Nothing from "hidden" appears because its node is
    // inactive.
    EXPECT_EQ(Journal(), (V{"leaf.inH", "inner.inH", "outer.inH", "outer.setH", "inner.setH", "leaf.inV",
                            "inner.inV", "outer.inV", "outer.setV", "inner.setV"}));
    EXPECT_EQ(LayoutRebuilder::PendingCount(), 0);

    Journal().clear();
    LayoutRebuilder::MarkLayoutForRebuild(leaf);
    // The rebuild is still pending here. Destroy alone only queues the node, so the flush is
    // needed to make the root really gone before RebuildAll.
    outer->Destroy();
    SceneTree::FlushDestroyed();
    LayoutRebuilder::RebuildAll();  // a destroyed root is skipped
    EXPECT_TRUE(Journal().empty());
}

TEST_F(LayoutPass, PreferredSizeComesFromTheHighestPriorityElement) {
    Node* n = Node::Create("n");
    // A node without layout elements has preferred size 0. The second argument is the axis, and 0
    // reads the width.
    EXPECT_EQ(LayoutUtility::GetPreferredSize(n, 0), 0);
    n->AddComponent<Leaf>("a", 40, 1);
    n->AddComponent<Leaf>("b", 25, 2);
    // Priority 2 beats priority 1 even though 40 is the larger width.
    EXPECT_EQ(LayoutUtility::GetPreferredSize(n, 0), 25);
    n->AddComponent<Leaf>("c", 30, 2);
    EXPECT_EQ(LayoutUtility::GetPreferredSize(n, 0), 30);  // equal priority: the larger
    EXPECT_EQ(LayoutUtility::GetFlexibleSize(n, 0), 0);
}

}  // namespace
}  // namespace Eng::Test
