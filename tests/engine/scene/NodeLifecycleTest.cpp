// Node tree behaviour: lifecycle order, activation, deferred destroy and weak
// handles, lookup by path, sibling order, and routines stopping on deactivation.
#include <gtest/gtest.h>

#include <stdexcept>

#include "SceneTestSupport.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace Eng::Test {
namespace {

using V = std::vector<std::string>;

class NodeLifecycle : public SceneTest {};

// The node owns the recorder, so the returned pointer is valid only until the component or its
// node is flushed. On an active node Awake and OnEnable are already in the journal when this
// returns.
Recorder* AddRecorder(Node* n, std::string tag) {
    return n->AddComponent<Recorder>(std::move(tag));
}

TEST_F(NodeLifecycle, HooksRunInEngineOrderAcrossAFrameAndActivation) {
    Node* n = Node::Create("n");
    AddRecorder(n, "a");  // Awake + OnEnable run at once on an active node
    EXPECT_EQ(Journal(), (V{"a.Awake", "a.OnEnable"}));

    SceneTree::Update();
    SceneTree::LateUpdate();
    SceneTree::Update();
    // Start waits for the first Update pass and runs just before the component's own Update. The
    // second pass adds only "a.Update", since Start runs once.
    EXPECT_EQ(Journal(), (V{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.Update"}));

    Journal().clear();
    n->SetActive(false);
    SceneTree::Update();  // not live: no Update
    n->SetActive(true);   // no second Awake or Start
    SceneTree::Update();
    EXPECT_EQ(Journal(), (V{"a.OnDisable", "a.OnEnable", "a.Update"}));

    Journal().clear();
    n->Destroy();
    EXPECT_TRUE(Journal().empty());  // deferred
    SceneTree::FlushDestroyed();
    // The component was enabled when destroyed, so OnDisable comes before OnDestroy.
    EXPECT_EQ(Journal(), (V{"a.OnDisable", "a.OnDestroy"}));
}

TEST_F(NodeLifecycle, InactiveNodesAndDisabledComponentsWaitUntilLive) {
    Node* parent = Node::Create("parent");
    // The parent is switched off before any component is added, so not even Awake may run yet.
    parent->SetActive(false);
    Node* child = parent->CreateChild("child");
    AddRecorder(parent, "p");
    Recorder* c = AddRecorder(child, "c");
    c->SetEnabled(false);
    EXPECT_TRUE(Journal().empty());
    // The child's own flag stays true. It is inactive only because its parent is, which is why
    // activating the parent alone is enough to wake it.
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());

    parent->SetActive(true);  // parents first; the disabled one is awoken, not enabled
    EXPECT_EQ(Journal(), (V{"p.Awake", "p.OnEnable", "c.Awake"}));

    Journal().clear();
    c->SetEnabled(true);
    SceneTree::Update();
    // OnEnable runs inside SetEnabled, before the pass. The pass then runs both pending Starts
    // before the first Update, so "c.Start" precedes "p.Update".
    EXPECT_EQ(Journal(), (V{"c.OnEnable", "p.Start", "c.Start", "p.Update", "c.Update"}));

    // Disabling a component keeps it out of Update but does not touch Awake/Start.
    Journal().clear();
    c->SetEnabled(false);
    SceneTree::Update();
    EXPECT_EQ(Journal(), (V{"c.OnDisable", "p.Update"}));
}

// Adds a recorder in the middle of an Update pass. The post-increment makes the test true on the
// first call only, so later frames add nothing more.
class Spawner : public Component {
public:
    int updates = 0;

protected:
    void Update() override {
        if (updates++ == 0) {
            node()->AddComponent<Recorder>("late");
        }
    }
};

TEST_F(NodeLifecycle, ComponentAddedDuringUpdateStartsBeforeItsFirstUpdateNextFrame) {
    Node* n = Node::Create("n");
    n->AddComponent<Spawner>();
    SceneTree::Update();
    // AddComponent runs Awake and OnEnable at once, even inside a running pass, but the new
    // component gets neither Start nor Update in that frame.
    EXPECT_EQ(Journal(), (V{"late.Awake", "late.OnEnable"}));
    SceneTree::Update();
    EXPECT_EQ(Journal(), (V{"late.Awake", "late.OnEnable", "late.Start", "late.Update"}));
}

// Queues another node's destruction from OnDestroy, that is, while a flush is already running. The
// target is held as a Ref, so one that is already gone reads as null and is skipped.
class DestroyOther : public Component {
public:
    Ref<Node> other;

protected:
    void OnDestroy() override {
        if (Node* o = other.Get()) o->Destroy();
    }
};

TEST_F(NodeLifecycle, DestroyIsDeferredAndRefsGoNullForTheWholeSubtree) {
    Node* a = Node::Create("a");
    Node* b = a->CreateChild("b");
    Recorder* rb = AddRecorder(b, "b");
    Node* other = Node::Create("other");
    AddRecorder(other, "o");
    a->AddComponent<DestroyOther>()->other = other;

    Ref<Node> refA(a), refB(b), refOther(other);
    Ref<Recorder> refRb(rb);
    Ref<Component> asBase = refRb;  // converts to a base handle
    a->Destroy();
    a->Destroy();  // twice is harmless
    // An Update pass does not carry out destruction; only FlushDestroyed does, so the handles
    // below are still set.
    SceneTree::Update();
    EXPECT_TRUE(refA && refB && refRb);  // alive until the end of the frame
    EXPECT_TRUE(a->IsDestroyPending());

    Journal().clear();
    SceneTree::FlushDestroyed();
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refB);
    EXPECT_EQ(refRb.Get(), nullptr);
    EXPECT_EQ(asBase.Get(), nullptr);
    // A destroy queued by OnDestroy is flushed in the same call.
    EXPECT_FALSE(refOther);
    // Each hook appears once although Destroy was called twice on a. The entries for o come last
    // because its node is queued only when a's DestroyOther gets OnDestroy. Node a has no
    // recorder, so it logs nothing itself.
    EXPECT_EQ(Journal(), (V{"b.OnDisable", "b.OnDestroy", "o.OnDisable", "o.OnDestroy"}));
    // The count covers all three components made here: both recorders and the DestroyOther.
    EXPECT_EQ(SceneTree::LiveComponentCount(), 0);
}

TEST_F(NodeLifecycle, ComponentDestroyRemovesOnlyThatComponent) {
    Node* n = Node::Create("n");
    Recorder* r = AddRecorder(n, "r");
    Ref<Recorder> ref(r);
    // Destroying a component is deferred like destroying a node, but n itself survives with no
    // components left.
    r->Destroy();
    SceneTree::FlushDestroyed();
    EXPECT_FALSE(ref);
    EXPECT_EQ(n->ComponentCount(), 0);
    EXPECT_EQ(Journal(), (V{"r.Awake", "r.OnEnable", "r.OnDisable", "r.OnDestroy"}));
}

class Throws : public Component {
protected:
    void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(NodeLifecycle, ExceptionInOneComponentIsLoggedAndOthersStillRun) {
    CaptureLog();
    Node* n = Node::Create("n");
    n->AddComponent<Throws>();
    AddRecorder(n, "r");
    SceneTree::Update();
    // Throws was added before the recorder, so an "r.Update" entry shows that the pass went on
    // after the exception.
    EXPECT_EQ(Journal().back(), "r.Update");
    ASSERT_FALSE(mLogged.empty());
}

TEST_F(NodeLifecycle, FindByPathAndComponentLookups) {
    Node* root = Node::Create("root");
    Node* a = root->CreateChild("a");
    Node* b = a->CreateChild("b");
    Node* c = b->CreateChild("c");
    // This "c" lies two levels below root and the one under a/b lies three, so a search for the
    // bare name must meet this one first.
    Node* c2 = root->CreateChild("x")->CreateChild("c");
    EXPECT_EQ(root->Find("a/b/c"), c);
    EXPECT_EQ(root->Find("b/c"), c);  // first name may be any descendant
    EXPECT_EQ(root->Find("c"), c2);   // nearest (breadth-first) wins
    EXPECT_EQ(root->Find("./a"), a);
    EXPECT_EQ(root->Find("./b"), nullptr);  // "./" asks for a direct child
    // Each ".." climbs one parent: c to b, then b to a.
    EXPECT_EQ(c->Find("../.."), a);
    EXPECT_EQ(root->Find(""), root);
    // Only the first name may match at any depth. Each later name must be a direct child of the
    // node before it, and a has only b as a direct child.
    EXPECT_EQ(root->Find("a/c"), nullptr);
    EXPECT_EQ(c->Path(), "root/a/b/c");

    Recorder* deep = AddRecorder(c, "deep");
    // Switching off b also makes c inactive in the hierarchy, so the recorder on c is found only
    // when inactive nodes are asked for.
    b->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), deep);
    // The upward search starts at the node itself and here returns a component on an inactive
    // node.
    EXPECT_EQ(c->GetComponentInParent<Recorder>(), deep);
    Recorder* top = AddRecorder(root, "top");
    // Neither b nor a has a recorder, so the search climbs on to root.
    EXPECT_EQ(b->GetComponentInParent<Recorder>(), top);
    // The count includes root's own recorder: top plus deep makes 2.
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
}

TEST_F(NodeLifecycle, MissingPartNamesTheTemplateAndPath) {
    Node* root = Node::Create("UIHomePanel");
    // The error text quotes this template name, which here equals the node's name.
    root->SetTemplateName("UIHomePanel");
    root->CreateChild("mBtnNext");
    auto found = root->FindPart<Node>("mBtnNext");
    EXPECT_TRUE(found.ok());
    auto missing = root->FindPart<Node>("mBtnBack");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "template 'UIHomePanel': missing part 'mBtnBack' (Node)");
    // The part exists but lacks the component, which gives a different message from a missing
    // part. Only fragments are compared, so the wording around the type name may vary.
    auto wrongType = root->FindPart<Recorder>("mBtnNext");
    ASSERT_FALSE(wrongType.ok());
    EXPECT_NE(wrongType.error().find("part 'mBtnNext' has no"), std::string::npos);
    EXPECT_NE(wrongType.error().find("Recorder"), std::string::npos);
    CaptureLog();
    // Find with a component type reports failure by returning null and logging one message, where
    // FindPart hands the error back to the caller.
    EXPECT_EQ(root->Find<Recorder>("mBtnNext"), nullptr);
    ASSERT_EQ(mLogged.size(), 1u);
    EXPECT_NE(mLogged[0].find("template 'UIHomePanel'"), std::string::npos);
}

TEST_F(NodeLifecycle, SiblingOrderAndReparentingUpdateActivity) {
    Node* root = Node::Create("root");
    Node* a = root->CreateChild("a");
    Node* b = root->CreateChild("b");
    Node* c = root->CreateChild("c");
    // From a, b, c the moves give b, c, a, then a, b, c, and finally a, c, b, which leaves b at
    // index 2.
    a->SetAsLastSibling();
    EXPECT_EQ(root->Children(), (std::vector<Node*>{b, c, a}));
    a->SetSiblingIndex(0);
    EXPECT_EQ(root->Children(), (std::vector<Node*>{a, b, c}));
    c->SetSiblingIndex(1);
    EXPECT_EQ(root->Children(), (std::vector<Node*>{a, c, b}));
    EXPECT_EQ(b->SiblingIndex(), 2);

    Node* hidden = Node::Create("hidden");
    hidden->SetActive(false);
    AddRecorder(a, "a");
    Journal().clear();
    // Node a is never deactivated itself; moving under an inactive parent is enough to run
    // OnDisable at once. With false, the world placement is not preserved.
    a->SetParent(hidden, false);
    EXPECT_FALSE(a->ActiveInHierarchy());
    EXPECT_EQ(Journal(), (V{"a.OnDisable"}));
    // Node a is already a child of hidden, so this would close a loop. The call leaves hidden
    // without a parent.
    hidden->SetParent(a, false);  // a cycle is refused
    EXPECT_EQ(hidden->Parent(), nullptr);
}

// Counts once when started and once per resume, and never finishes, so only stopping it ends the
// count. The counter is a raw pointer and must outlive the routine.
Routine CountFrames(int* counter) {
    for (;;) {
        ++*counter;
        co_await NextFrame();
    }
}

TEST_F(NodeLifecycle, DeactivatingStopsRoutinesButKeepsState) {
    Node* n = Node::Create("n");
    Recorder* r = AddRecorder(n, "r");
    int frames = 0;
    r->Routines().Start(CountFrames(&frames));
    EXPECT_EQ(frames, 1);  // runs up to its first suspension at once
    // One simulated frame: advance the clock by 1/60 s, then resume the waiting routines.
    Time::Advance(1.0f / 60);
    RoutineRunner::ResumeAll();
    EXPECT_EQ(frames, 2);

    r->SetEnabled(false);  // a disabled component keeps its routines
    Time::Advance(1.0f / 60);
    RoutineRunner::ResumeAll();
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(r->Routines().Count(), 1);
    r->SetEnabled(true);

    r->tag = "kept";
    // Deactivating the node drops its routines, unlike disabling the component above. The count
    // therefore stays at 3 after the next frame.
    n->SetActive(false);
    EXPECT_EQ(r->Routines().Count(), 0);
    Time::Advance(1.0f / 60);
    RoutineRunner::ResumeAll();
    EXPECT_EQ(frames, 3);
    // The component is the same object with its fields intact, so reactivation does not rebuild
    // it.
    n->SetActive(true);
    EXPECT_EQ(r->tag, "kept");
    EXPECT_EQ(n->GetComponent<Recorder>(), r);

    int other = 0;
    r->Routines().Start(CountFrames(&other));
    n->Destroy();
    SceneTree::FlushDestroyed();
    Time::Advance(1.0f / 60);
    RoutineRunner::ResumeAll();
    // The 1 comes from the immediate run inside Start. A routine that survived the flush would
    // have made it 2.
    EXPECT_EQ(other, 1);
}

}  // namespace
}  // namespace Eng::Test
