// Scroll views: dragging the content, inertia, elastic edges and the scrollbar.
#include "engine/ui/scroll/ScrollRect.h"

#include "UITestScene.h"
#include "engine/ui/selectables/Scrollbar.h"

namespace {

using namespace Eng;
using EngTest::HitArea;

// Drives a ScrollRect with simulated pointer input and reads the result from the content's
// anchored position. The content hangs from the view's top edge, so Y() is 0 at the top and grows
// as the content moves up, reaching 1200 - 400 = 800 at the bottom. Drags, wheel steps and
// scrollbar changes feed in, while inertia and spring-back need frames to run, so where a test
// puts its frames decides what it measures.
class ScrollRectTest : public EngTest::UITestScene {
protected:
    // A 400 x 400 view over a 1200-unit-high content, resting at the top.
    void SetUp() override {
        UITestScene::SetUp();
        Node* view = MakeNode("scroll", Vec2{0, 0}, Vec2{400, 400});
        view->AddComponent<HitArea>();
        scroll = view->AddComponent<ScrollRect>();
        content = Node::Create("content", view);
        content->Transform().SetAnchors(Vec2{0, 1}, Vec2{1, 1});
        content->Transform().SetPivot(Vec2{0.5f, 1});
        content->Transform().SetSizeDelta(Vec2{0, 1200});
        content->Transform().SetAnchoredPosition(Vec2{0, 0});
        scroll->content = content;
        scroll->horizontal = false;
        Frame();
    }
    float Y() const { return content->Transform().AnchoredPosition().y; }

    ScrollRect* scroll = nullptr;
    Node* content = nullptr;
};

TEST_F(ScrollRectTest, ContentFollowsTheDragThenCoastsAndStops) {
    Drag(Vec2{0, -100}, Vec2{0, 100}, 10);  // 200 units up over 10 frames
    // Drag releases without a further frame, so this reads the position before any coasting: ten
    // moves of 20 units give 200.
    EXPECT_NEAR(Y(), 200, 0.01);
    EXPECT_GT(scroll->Velocity().y, 0);
    Frame();
    const float afterOne = Y();
    EXPECT_GT(afterOne, 200);
    Frames(600);
    EXPECT_EQ(scroll->Velocity().y, 0);
    EXPECT_GT(Y(), afterOne);
    EXPECT_LE(Y(), 800.01);  // never rests past the bottom edge
}

TEST_F(ScrollRectTest, HorizontalContentFollowsAlongXOnly) {
    content->Transform().SetAnchors(Vec2{0, 0}, Vec2{0, 1});
    content->Transform().SetPivot(Vec2{0, 0.5f});
    content->Transform().SetSizeDelta(Vec2{1200, 0});
    content->Transform().SetAnchoredPosition(Vec2{0, 0});
    scroll->horizontal = true;
    scroll->vertical = false;
    // With inertia off, the five frames after the drag cannot add to its 200 units.
    scroll->inertia = false;
    Frame();
    Drag(Vec2{100, 0}, Vec2{-100, 80}, 10);
    Frames(5);
    EXPECT_NEAR(content->Transform().AnchoredPosition().x, -200, 0.01);
    EXPECT_NEAR(content->Transform().AnchoredPosition().y, 0, 0.01);
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 200.0f / 800, 1e-4);
}

TEST_F(ScrollRectTest, ElasticEdgeSpringsBackClampedEdgeStops) {
    Drag(Vec2{0, 100}, Vec2{0, -100}, 10);  // pull down past the top
    EXPECT_LT(Y(), 0);
    EXPECT_GT(Y(), -200);  // rubber band: less than the finger
    Frames(120);
    EXPECT_NEAR(Y(), 0, 0.5);

    scroll->movementType = ScrollRect::MovementType::Clamped;
    Drag(Vec2{0, 100}, Vec2{0, -100}, 10);
    EXPECT_NEAR(Y(), 0, 0.01);
}

TEST_F(ScrollRectTest, WheelScrollsBySensitivityAndClampedStopsAtTheEdge) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    // Scroll takes no position, so the pointer must first be placed over the view.
    Move(Vec2{0, 0});
    events.Scroll(Vec2{0, -2});  // two steps down: the content moves up
    EXPECT_NEAR(Y(), 2 * scroll->scrollSensitivity, 0.01);
    // Fifty steps up exceed the two just scrolled, so only the clamp can leave the content at 0.
    events.Scroll(Vec2{0, 50});
    EXPECT_NEAR(Y(), 0, 0.01);
}

TEST_F(ScrollRectTest, ScrollbarShowsAndSetsThePosition) {
    Node* barNode = MakeNode("bar", Vec2{220, 0}, Vec2{20, 400});
    Node* handle = MakeNode("handle", Vec2{0, 0}, Vec2{0, 0}, barNode);
    auto* bar = barNode->AddComponent<Scrollbar>();
    bar->handleRect = handle;
    bar->SetDirection(Scrollbar::Direction::BottomToTop);
    scroll->SetVerticalScrollbar(bar);
    Frame();
    EXPECT_NEAR(bar->Value(), 1, 1e-4);
    EXPECT_NEAR(bar->Size(), 1.0f / 3, 1e-4);

    content->Transform().SetAnchoredPosition(Vec2{0, 400});
    Frame();
    EXPECT_NEAR(bar->Value(), 0.5f, 1e-4);
    // The handle covers Size() of the track and slides over the rest: at value 0.5 its lower
    // anchor is 0.5 * 2/3 = 1/3.
    EXPECT_NEAR(handle->Transform().AnchorMin().y, 0.5f * (1 - 1.0f / 3), 1e-4);

    // No frame follows: setting the bar must move the content at once.
    bar->SetValue(0);
    EXPECT_NEAR(Y(), 800, 0.01);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4);

    // Dragging the handle (now at the bottom) up by half the free track scrolls halfway.
    barNode->AddComponent<EngTest::HitArea>();
    Frame();
    // The free track is 400 * 2/3, about 266.7 units. The handle spans y -200 to about -66.7, so
    // the press at -150 lands on it, and moving about 133.3 takes the value from 0 to 0.5.
    const float freeTrack = 400 * (1 - bar->Size());
    Drag(Vec2{220, -150}, Vec2{220, -150 + freeTrack / 2}, 8);
    EXPECT_NEAR(bar->Value(), 0.5f, 1e-3);
    EXPECT_NEAR(Y(), 400, 0.5);
}

}  // namespace
