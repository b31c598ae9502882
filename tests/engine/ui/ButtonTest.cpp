// Button: clicks through the event system, interactable, replaced click events.
#include "engine/ui/selectables/Button.h"

#include "UITestScene.h"
#include "engine/scene/CanvasGroup.h"

namespace {

using namespace Eng;
using EngTest::HitArea;

// Places a 200 by 80 button in the test scene, drives it with simulated pointer input and checks
// either a listener's click count or the button's state. Each test runs a Frame after building the
// button and before the first pointer input.
class ButtonTest : public EngTest::UITestScene {
protected:
    Button* MakeButton(Vec2 pos) {
        Node* n = MakeNode("btn", pos, Vec2{200, 80});
        n->AddComponent<HitArea>();
        return n->AddComponent<Button>();
    }
};

TEST_F(ButtonTest, TapRunsListenersAndDisabledOrDraggedOrBlockedDoesNot) {
    Button* btn = MakeButton(Vec2{0, 0});
    int clicks = 0;
    btn->onClick->AddListener([&] { ++clicks; });
    Frame();

    Tap(Vec2{10, 5});
    EXPECT_EQ(clicks, 1);
    Tap(Vec2{300, 0});  // outside
    EXPECT_EQ(clicks, 1);

    // Both ends lie on the button, which spans x from -100 to 100, so the click is lost to the
    // distance moved and not to leaving the button.
    Drag(Vec2{-90, 0}, Vec2{90, 0});  // moved beyond the drag threshold
    EXPECT_EQ(clicks, 1);

    btn->interactable = false;
    Tap(Vec2{0, 0});
    // A press from code must respect the flag as well.
    btn->Press();
    EXPECT_EQ(clicks, 1);

    // Switched back on so that only the CanvasGroup can block the next tap.
    btn->interactable = true;
    btn->node()->AddComponent<CanvasGroup>()->interactable = false;
    Tap(Vec2{0, 0});
    EXPECT_EQ(clicks, 1);
}

// A derived event decides whether the listeners run, as the click cool-down does.
class EverySecondClick : public ButtonClickedEvent {
public:
    explicit EverySecondClick(std::shared_ptr<ButtonClickedEvent> origin) : mOrigin(std::move(origin)) {}
    void Invoke() override {
        // The count rises before the test, so calls 2 and 4 are passed on and calls 1 and 3 are
        // dropped.
        if (++mCount % 2 == 0) mOrigin->Invoke();
    }

private:
    std::shared_ptr<ButtonClickedEvent> mOrigin;
    int mCount = 0;
};

TEST_F(ButtonTest, ReplacedClickEventReceivesTheClicks) {
    Button* btn = MakeButton(Vec2{0, 0});
    int clicks = 0;
    btn->onClick->AddListener([&] { ++clicks; });
    // The new event shares ownership of the old one, which keeps the listener added above alive
    // and reachable.
    btn->onClick = std::make_shared<EverySecondClick>(btn->onClick);
    Frame();
    for (int i = 0; i < 4; ++i) Tap(Vec2{0, 0});
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, StatesFollowThePointer) {
    Button* btn = MakeButton(Vec2{0, 0});
    Frame();
    EXPECT_EQ(btn->CurrentState(), Selectable::SelectionState::Normal);
    Move(Vec2{0, 0});
    EXPECT_EQ(btn->CurrentState(), Selectable::SelectionState::Highlighted);
    Down(Vec2{0, 0});
    EXPECT_EQ(btn->CurrentState(), Selectable::SelectionState::Pressed);
    Up(Vec2{0, 0});
    EXPECT_EQ(btn->CurrentState(), Selectable::SelectionState::Highlighted);
    btn->interactable = false;
    // The pointer still rests on the button here, so Disabled takes precedence over Highlighted.
    Frame();
    EXPECT_EQ(btn->CurrentState(), Selectable::SelectionState::Disabled);
}

}  // namespace
