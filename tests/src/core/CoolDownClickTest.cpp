// Click cool-down buttons: which taps run the cool-down action, the dispatch order, and
// the listener helpers of ExtUtils.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/ExtUtils.h"
#include "src/core/OnCoolDownAction.h"
#include "tests/src/core/CoreTestScene.h"

namespace {

// Drives buttons with real frames and presses, and checks which listeners ExtUtils runs and in
// what order. Adding a listener through ExtUtils puts a wrapper in the button's onClick, which
// keeps the event it replaced and runs it last. Time moves only through Step, so each cool-down
// result follows from the frames stepped before a press. The lambdas capture test locals by
// reference, so no press may come after the test body ends.
class CoolDownClickTest : public QelTest::CoreTestScene {
protected:
    Eng::Button* MakeButton() {
        return Eng::Node::Create("btn", app->Root().Layer(Eng::UILayer::Common))->AddComponent<Eng::Button>();
    }
};

TEST_F(CoolDownClickTest, OneSecondCoolDownTappedEveryHalfSecondRunsOnEverySecondTap) {
    Eng::Button* btn = MakeButton();
    std::vector<int> cdTaps;
    int normal = 0, other = 0, tap = 0;
    ExtUtils::AddListenerWithCD(
        btn, [&] { cdTaps.push_back(tap); }, 1.0f);
    ExtUtils::AddNormalListener(btn, [&] { ++normal; });
    ExtUtils::AddOtherListener(btn, [&] { ++other; });
    for (tap = 1; tap <= 8; ++tap) {
        Step(30);  // 0.5 s of 1/60 s frames
        btn->Press();
    }
    EXPECT_EQ(cdTaps, (std::vector<int>{2, 4, 6, 8}));
    EXPECT_EQ(normal, 8);
    EXPECT_EQ(other, 8);
}

// A fresh button is not ready at once. Presses at 0 s and after 20 frames (0.33 s) are ignored,
// and the one after 80 frames (1.33 s) runs.
TEST_F(CoolDownClickTest, TapWithinTheCoolDownOfTheStartIsIgnored) {
    Eng::Button* btn = MakeButton();
    int runs = 0;
    ExtUtils::AddListenerWithCD(
        btn, [&] { ++runs; }, 1.0f);
    btn->Press();  // game time 0
    Step(20);
    btn->Press();
    EXPECT_EQ(runs, 0);
    Step(60);
    btn->Press();
    EXPECT_EQ(runs, 1);
}

TEST_F(CoolDownClickTest, DispatchOrderIsCoolDownNormalOtherThenTheReplacedEvent) {
    Eng::Button* btn = MakeButton();
    std::vector<std::string> order;
    // Must come before the first ExtUtils call, so that this listener lands in the plain event
    // that the wrapper then replaces.
    btn->onClick->AddListener([&] { order.push_back("origin"); });
    ExtUtils::AddOtherListener(btn, [&] { order.push_back("other1"); });
    ExtUtils::AddNormalListener(btn, [&] { order.push_back("normal1"); });
    ExtUtils::AddListenerWithCD(
        btn, [&] { order.push_back("cd"); }, 0.5f);
    ExtUtils::AddNormalListener(btn, [&] { order.push_back("normal2"); });
    Step(60);
    btn->Press();
    EXPECT_EQ(order, (std::vector<std::string>{"cd", "normal1", "normal2", "other1", "origin"}));
    // The wrapper is installed once and keeps the replaced event.
    auto* action = ExtUtils::GetAction(btn);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action, btn->onClick.get());
    EXPECT_NE(action->OriginEvent(), nullptr);
}

TEST_F(CoolDownClickTest, SecondCoolDownActionReplacesTheFirst) {
    Eng::Button* btn = MakeButton();
    std::vector<std::string> ran;
    ExtUtils::AddListenerWithCD(
        btn, [&] { ran.push_back("first"); }, 1.0f);
    ExtUtils::AddListenerWithCD(
        btn, [&] { ran.push_back("second"); }, 1.0f);
    Step(90);
    btn->Press();
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST_F(CoolDownClickTest, SetReplacesRemoveByIdAndRemoveAllClearsEverything) {
    Eng::Button* btn = MakeButton();
    std::vector<std::string> ran;
    btn->onClick->AddListener([&] { ran.push_back("origin"); });
    ExtUtils::AddNormalListener(btn, [&] { ran.push_back("n1"); });
    ExtUtils::SetNormalListener(btn, [&] { ran.push_back("n2"); });
    const int o1 = ExtUtils::AddOtherListener(btn, [&] { ran.push_back("o1"); });
    ExtUtils::AddOtherListener(btn, [&] { ran.push_back("o2"); });
    ExtUtils::GetAction(btn)->RemoveListener(o1);
    btn->Press();
    EXPECT_EQ(ran, (std::vector<std::string>{"n2", "o2", "origin"}));

    ran.clear();
    ExtUtils::AddListenerWithCD(
        btn, [&] { ran.push_back("cd"); }, 0.0f);
    ExtUtils::RemoveAllListeners(btn);
    // Waits a full second, so a running cool-down cannot be the reason that nothing runs.
    Step(60);
    btn->Press();
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(ExtUtils::GetAction(btn)->HasCDAction());
}

TEST_F(CoolDownClickTest, AnActionMayRewireItsOwnButton) {
    Eng::Button* btn = MakeButton();
    int later = 0;
    // The assignment releases the button's hold on the event while that event is still
    // dispatching. The other listener comes later in the same dispatch and must still run; the
    // second press reaches the new, empty event.
    ExtUtils::AddNormalListener(btn, [&] {
        btn->onClick = std::make_shared<Eng::ButtonClickedEvent>();  // drops the cool-down event
    });
    ExtUtils::AddOtherListener(btn, [&] { ++later; });
    btn->Press();
    EXPECT_EQ(later, 1);  // the running dispatch finished safely
    btn->Press();
    EXPECT_EQ(later, 1);
}

}  // namespace
