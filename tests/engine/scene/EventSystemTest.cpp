// Pointer and keyboard routing through the event system, and canvas groups
// (alpha inheritance, raycast blocking, interactable) as the pointer sees them.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/core/Time.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventHandlers.h"
#include "engine/scene/events/EventSystem.h"

namespace Eng::Test {
namespace {

using V = std::vector<std::string>;

// Catches the pointer and records every pointer event it handles.
class Target : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
public:
    std::string tag = "t";
    bool raycast = true;
    bool selectable = false;
    bool IsRaycastTarget() const override { return raycast; }
    bool IsSelectable() const override { return selectable; }
    void OnPointerDown(PointerEventData&) override { Journal().push_back(tag + ".Down"); }
    void OnPointerUp(PointerEventData&) override { Journal().push_back(tag + ".Up"); }
    void OnPointerClick(PointerEventData&) override { Journal().push_back(tag + ".Click"); }
    void OnPointerEnter(PointerEventData&) override { Journal().push_back(tag + ".Enter"); }
    void OnPointerExit(PointerEventData&) override { Journal().push_back(tag + ".Exit"); }
};

// Catches the pointer but handles nothing (a plain picture).
class Picture : public Component {
public:
    bool IsRaycastTarget() const override { return true; }
};

class Dragger : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    Vec2 moved;
    void OnBeginDrag(PointerEventData&) override { Journal().push_back("drag.Begin"); }
    void OnDrag(PointerEventData& e) override {
        moved = moved + e.delta;
        Journal().push_back("drag.Drag");
    }
    void OnEndDrag(PointerEventData&) override { Journal().push_back("drag.End"); }
};

class Field : public Component, public ISelectHandler, public IKeyHandler {
public:
    bool consume = true;
    bool IsRaycastTarget() const override { return true; }
    void OnSelect() override { Journal().push_back("field.Select"); }
    void OnDeselect() override { Journal().push_back("field.Deselect"); }
    void OnKeyDown(KeyEventData& e) override {
        Journal().push_back("field.Key" + std::to_string(static_cast<int>(e.key)));
        e.used = consume;
    }
    void OnTextInput(KeyEventData& e) override { Journal().push_back("field.Text:" + e.text); }
};

class EventRouting : public SceneTest {
protected:
    UIRoot ui{1920, 1080};
    EventSystem events{ui};

    // A node centred at `ui` units from the screen centre.
    Node* Box(Node* parent, const char* name, Vec2 center, Vec2 size) {
        Node* n = parent->CreateChild(name);
        n->Transform().SetAnchoredPosition(center);
        n->Transform().SetSizeDelta(size);
        return n;
    }
    Target* TargetOn(Node* n, std::string tag) {
        auto* t = n->AddComponent<Target>();
        t->tag = std::move(tag);
        return t;
    }
    Node* Common() { return ui.Layer(UILayer::Common); }
    // Screen pixels of a UI point (the root is 1:1 with a 1920x1080 screen).
    static Vec2 S(float x, float y) { return Vec2{960 + x, 540 - y}; }
    void Tap(Vec2 screen, int id = 0) {
        events.PointerDown(id, screen);
        events.PointerUp(id, screen);
    }
    // The journal without hover events.
    static std::vector<std::string> Presses() {
        std::vector<std::string> out;
        for (const auto& j : Journal())
            if (j.find(".Enter") == std::string::npos && j.find(".Exit") == std::string::npos)
                out.push_back(j);
        return out;
    }
};

TEST_F(EventRouting, TopmostTargetInDrawOrderWins) {
    Node* a = Box(Common(), "a", {0, 0}, {200, 200});
    Node* b = Box(Common(), "b", {50, 0}, {200, 200});
    TargetOn(a, "a");
    Target* tb = TargetOn(b, "b");
    EXPECT_EQ(events.Raycast(Vec2{40, 0}), b);
    EXPECT_EQ(events.RaycastAll(Vec2{40, 0}), (std::vector<Node*>{b, a}));
    Tap(S(40, 0));
    EXPECT_EQ(Presses(), (V{"b.Down", "b.Up", "b.Click"}));

    Journal().clear();
    tb->SetEnabled(false);  // a disabled component is no target
    Tap(S(40, 0));
    EXPECT_EQ(Presses(), (V{"a.Down", "a.Up", "a.Click"}));

    tb->SetEnabled(true);
    b->SetActive(false);  // nor is an inactive node
    EXPECT_EQ(events.Raycast(Vec2{40, 0}), a);
    a->SetAsLastSibling();
    b->SetActive(true);
    EXPECT_EQ(events.Raycast(Vec2{40, 0}), a);  // sibling order is draw order
    EXPECT_EQ(events.Raycast(Vec2{500, 0}), nullptr);
}

TEST_F(EventRouting, EventsBubbleToNearestHandlerAndPicturesOnTopBlock) {
    Node* button = Box(Common(), "button", {0, 0}, {300, 100});
    Target* handler = TargetOn(button, "button");
    handler->raycast = false;  // the label below catches the pointer
    Node* label = Box(button, "label", {0, 0}, {300, 100});
    label->AddComponent<Picture>();
    Tap(S(0, 0));
    EXPECT_EQ(Presses(), (V{"button.Down", "button.Up", "button.Click"}));

    Journal().clear();
    Node* cover = Box(Common(), "cover", {0, 0}, {1920, 1080});
    cover->AddComponent<Picture>();
    Tap(S(0, 0));
    EXPECT_EQ(Presses(), V{});

    // A canvas group that does not block raycasts lets the pointer through.
    Journal().clear();
    cover->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Tap(S(0, 0));
    EXPECT_EQ(Presses(), (V{"button.Down", "button.Up", "button.Click"}));
}

TEST_F(EventRouting, NonInteractableGroupSwallowsEventsForSelectables) {
    Node* panel = Box(Common(), "panel", {0, 0}, {800, 600});
    TargetOn(panel, "panel");
    Node* button = Box(panel, "button", {0, 0}, {200, 100});
    Target* b = TargetOn(button, "button");
    b->selectable = true;
    auto* group = panel->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap(S(0, 0));
    // The button is cut off and the click does not fall through to the panel.
    EXPECT_EQ(Presses(), V{});

    Journal().clear();
    auto* inner = button->AddComponent<CanvasGroup>();
    inner->ignoreParentGroups = true;
    Tap(S(0, 0));
    EXPECT_EQ(Presses(), (V{"button.Down", "button.Up", "button.Click"}));
}

TEST_F(EventRouting, SecondPointerIsIgnoredWhileOneIsDown) {
    Node* a = Box(Common(), "a", {-400, 0}, {200, 200});
    Node* b = Box(Common(), "b", {400, 0}, {200, 200});
    TargetOn(a, "a");
    TargetOn(b, "b");
    events.PointerDown(1, S(-400, 0));
    events.PointerDown(2, S(400, 0));
    events.PointerMove(2, S(0, 0));
    events.PointerUp(2, S(400, 0));
    EXPECT_TRUE(events.IsPointerDown());
    events.PointerUp(1, S(-400, 0));
    EXPECT_EQ(Presses(), (V{"a.Down", "a.Up", "a.Click"}));
    EXPECT_FALSE(events.IsPointerDown());

    // Once released, another id can press.
    Journal().clear();
    Tap(S(400, 0), 2);
    EXPECT_EQ(Presses(), (V{"b.Down", "b.Up", "b.Click"}));

    // With multi-touch on, a new pointer takes over the press.
    Journal().clear();
    events.multiTouch = true;
    events.PointerDown(1, S(-400, 0));
    events.PointerDown(2, S(400, 0));
    events.PointerUp(1, S(-400, 0));
    events.PointerUp(2, S(400, 0));
    EXPECT_EQ(Presses(), (V{"a.Down", "a.Up", "b.Down", "b.Up", "b.Click"}));
}

TEST_F(EventRouting, SmallMoveStillClicksButADragDoesNot) {
    Node* list = Box(Common(), "list", {0, 0}, {600, 600});
    auto* dragger = list->AddComponent<Dragger>();
    Node* item = Box(list, "item", {0, 0}, {400, 100});
    TargetOn(item, "item");

    events.PointerDown(0, S(0, 0));
    events.PointerMove(0, S(5, 3));  // within the threshold
    events.PointerUp(0, S(5, 3));
    EXPECT_EQ(Presses(), (V{"item.Down", "item.Up", "item.Click"}));

    Journal().clear();
    events.PointerDown(0, S(0, 0));
    events.PointerMove(0, S(0, 30));
    events.PointerMove(0, S(0, 45));
    events.PointerUp(0, S(0, 45));
    // The press is released when the drag begins; no click.
    EXPECT_EQ(Presses(), (V{"item.Down", "drag.Begin", "item.Up", "drag.Drag", "drag.Drag", "drag.End"}));
    EXPECT_NEAR(dragger->moved.y, 45, 1e-3f);

    // Without any drag handler, moving away beyond the threshold still cancels the click.
    Journal().clear();
    dragger->SetEnabled(false);
    events.PointerDown(0, S(0, 0));
    events.PointerMove(0, S(40, 0));
    events.PointerUp(0, S(0, 0));
    EXPECT_EQ(Presses(), (V{"item.Down", "item.Up"}));

    // Released over another handler: no click either.
    Journal().clear();
    Node* other = Box(Common(), "other", {0, 300}, {100, 100});
    TargetOn(other, "other");
    events.PointerDown(0, S(0, 0));
    events.PointerUp(0, S(0, 300));
    EXPECT_EQ(Presses(), (V{"item.Down", "item.Up"}));
}

TEST_F(EventRouting, CancelEndsThePressWithoutClickAndTapChecksWhatIsOnTop) {
    Node* list = Box(Common(), "list", {0, 0}, {600, 600});
    list->AddComponent<Dragger>();
    Node* item = Box(list, "item", {0, 0}, {400, 100});
    TargetOn(item, "item");
    events.PointerDown(0, S(0, 0));
    events.PointerMove(0, S(0, 50));
    events.PointerCancel();
    EXPECT_EQ(Presses(), (V{"item.Down", "drag.Begin", "item.Up", "drag.Drag", "drag.End"}));
    EXPECT_FALSE(events.IsPointerDown());

    Journal().clear();
    EXPECT_TRUE(events.Tap(item));
    EXPECT_EQ(Presses(), (V{"item.Down", "item.Up", "item.Click"}));
    Node* cover = Box(Common(), "cover", {0, 0}, {100, 100});
    cover->AddComponent<Picture>();
    EXPECT_FALSE(events.Tap(item));
    item->SetActive(false);
    EXPECT_FALSE(events.Tap(item));
}

TEST_F(EventRouting, EnterAndExitFollowThePointerAcrossTargets) {
    Node* panel = Box(Common(), "panel", {0, 0}, {800, 400});
    Target* p = TargetOn(panel, "panel");
    p->raycast = false;
    Node* a = Box(panel, "a", {-200, 0}, {200, 200});
    Node* b = Box(panel, "b", {200, 0}, {200, 200});
    TargetOn(a, "a");
    TargetOn(b, "b");
    events.PointerMove(0, S(-200, 0));
    events.PointerMove(0, S(-190, 0));  // same target: nothing new
    events.PointerMove(0, S(200, 0));
    events.PointerMove(0, S(900, 500));
    // The shared parent is entered once and left only when the pointer leaves both.
    EXPECT_EQ(Journal(), (V{"a.Enter", "panel.Enter", "a.Exit", "b.Enter", "b.Exit", "panel.Exit"}));
}

TEST_F(EventRouting, KeysGoToTheSelectedObjectThenToGlobalListeners) {
    Node* input = Box(Common(), "input", {0, 0}, {400, 80});
    Field* field = input->AddComponent<Field>();
    std::vector<std::string> global;
    events.AddKeyListener([&](KeyEventData& e) {
        global.push_back(e.kind == KeyEventKind::Text ? "text" : std::to_string(static_cast<int>(e.key)));
    });
    events.KeyDown(KeyCode::Space);
    EXPECT_EQ(global, (V{"32"}));  // nothing selected

    Tap(S(0, 0));  // pressing the field selects it
    EXPECT_EQ(events.Selected(), field);
    events.KeyDown(KeyCode::Space);
    events.TextInput("好");
    EXPECT_EQ(global, (V{"32", "text"}));  // the field used the key, not the text
    EXPECT_TRUE(events.IsKeyHeld(KeyCode::Space));
    events.KeyUp(KeyCode::Space);
    EXPECT_FALSE(events.IsKeyHeld(KeyCode::Space));

    field->consume = false;
    events.KeyDown(KeyCode::Return);
    EXPECT_EQ(global.back(), "13");

    Tap(S(800, 400));  // pressing elsewhere deselects
    EXPECT_EQ(events.Selected(), nullptr);
    EXPECT_EQ(Journal(),
              (V{"field.Select", "field.Key32", "field.Text:好", "field.Key13", "field.Deselect"}));
}

class CanvasGroups : public SceneTest {};

TEST_F(CanvasGroups, AlphaMultipliesDownUntilAGroupIgnoresItsParents) {
    Node* a = Node::Create("a");
    Node* b = a->CreateChild("b");
    Node* c = b->CreateChild("c");
    Node* d = c->CreateChild("d");
    a->AddComponent<CanvasGroup>()->alpha = 0.5f;
    b->AddComponent<CanvasGroup>()->alpha = 0.5f;
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(d), 0.25f);
    auto* cg = c->AddComponent<CanvasGroup>();
    cg->alpha = 0.8f;
    cg->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(d), 0.8f);
    cg->SetEnabled(false);  // a disabled group counts for nothing
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(d), 0.25f);
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(a), 0.5f);
    EXPECT_TRUE(CanvasGroup::GroupsAllowInteraction(d));
    b->GetComponent<CanvasGroup>()->interactable = false;
    EXPECT_FALSE(CanvasGroup::GroupsAllowInteraction(d));
    EXPECT_TRUE(CanvasGroup::GroupsAllowInteraction(a));
}

}  // namespace
}  // namespace Eng::Test

namespace Eng::Test {
namespace {

// Counts long presses; sits beside a click target.
TEST_F(EventRouting, ThePolledPointerHoldsEachFramesMovementAndPresses) {
    // Frame 1: a mouse press and two moves; the state shows their sum once Tick publishes it.
    events.PointerDown(0, S(0, 0));
    events.PointerMove(0, S(30, 0));
    events.PointerMove(0, S(50, -20));
    EXPECT_FALSE(events.Polled().mouseHeld) << "nothing is published before the frame's tick";
    events.Tick();
    const auto& p = events.Polled();
    EXPECT_TRUE(p.mouseHeld);
    EXPECT_EQ(p.touchCount, 0);
    EXPECT_TRUE(p.pressedThisFrame);
    EXPECT_FALSE(p.releasedThisFrame);
    EXPECT_FLOAT_EQ(p.screenDelta.x, 50);
    EXPECT_FLOAT_EQ(p.screenDelta.y, 20);
    EXPECT_FLOAT_EQ(p.delta.y, -20) << "UI deltas point up";
    EXPECT_FLOAT_EQ(p.position.x, 50);

    // Frame 2: no input: still held, no movement, no new press.
    events.Tick();
    EXPECT_TRUE(p.mouseHeld);
    EXPECT_FALSE(p.pressedThisFrame);
    EXPECT_FLOAT_EQ(p.screenDelta.x, 0);

    // Frame 3: released; a touch then counts as a touch, not as the mouse.
    events.PointerUp(0, S(50, -20));
    events.Tick();
    EXPECT_FALSE(p.mouseHeld);
    EXPECT_TRUE(p.releasedThisFrame);
    events.PointerDown(1, S(0, 0));
    events.PointerMove(1, S(0, 10));
    events.Tick();
    EXPECT_EQ(p.touchCount, 1);
    EXPECT_FALSE(p.mouseHeld);
    EXPECT_FLOAT_EQ(p.screenDelta.y, -10);
    events.PointerCancel();
    events.Tick();
    EXPECT_EQ(p.touchCount, 0);
    EXPECT_TRUE(p.releasedThisFrame) << "a cancelled touch is released";
}

class Holder : public Component, public ILongPressHandler {
public:
    float seconds = 1.0f;
    float LongPressSeconds() const override { return seconds; }
    void OnLongPress(PointerEventData&) override { Journal().push_back("hold"); }
};

class LongPressRouting : public EventRouting {
protected:
    // Frames of real time with the event system's per-frame check, as the frame loop runs it.
    void Hold(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            Time::Advance(1.0f / 60);
            events.Tick();
        }
    }
};

TEST_F(LongPressRouting, AHeldPressFiresOnceAndNoLongerClicks) {
    Time::Reset();
    Node* button = Box(Common(), "button", {0, 0}, {200, 100});
    TargetOn(button, "b");
    button->AddComponent<Holder>();

    events.PointerDown(0, S(0, 0));
    Hold(0.9f);
    EXPECT_EQ(Presses(), (V{"b.Down"}));
    Hold(0.2f);
    Hold(2.0f);
    events.PointerUp(0, S(0, 0));
    EXPECT_EQ(Presses(), (V{"b.Down", "hold", "b.Up"})) << "one long press and no click";

    Journal().clear();
    events.PointerDown(0, S(0, 0));
    Hold(0.5f);
    events.PointerUp(0, S(0, 0));
    Hold(1.0f);
    EXPECT_EQ(Presses(), (V{"b.Down", "b.Up", "b.Click"})) << "a short press clicks";

    // Moving beyond the drag threshold, or a press ended by a cancel, never holds.
    Journal().clear();
    events.PointerDown(0, S(0, 0));
    events.PointerMove(0, S(40, 0));
    Hold(1.5f);
    events.PointerUp(0, S(40, 0));
    events.PointerDown(0, S(0, 0));
    Hold(0.5f);
    events.PointerCancel();
    Hold(1.0f);
    EXPECT_EQ(Presses(), (V{"b.Down", "b.Up", "b.Down", "b.Up"}));
}

TEST_F(LongPressRouting, TheNearestHoldHandlerAboveTheHitDecidesItsOwnTime) {
    Time::Reset();
    Node* row = Box(Common(), "row", {0, 0}, {600, 200});
    row->AddComponent<Holder>()->seconds = 0.3f;
    Node* child = Box(row, "child", {0, 0}, {200, 100});
    TargetOn(child, "c");
    events.PointerDown(0, S(0, 0));
    Hold(0.35f);
    events.PointerUp(0, S(0, 0));
    EXPECT_EQ(Presses(), (V{"c.Down", "hold", "c.Up"}));
}

}  // namespace
}  // namespace Eng::Test
