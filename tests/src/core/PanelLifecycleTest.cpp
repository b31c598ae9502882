// The game's panel layer: single-instance reopening, the mData default, registrations
// that end on close, the topmost panel of a layer, and the show/hide animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/MsgCenter.h"
#include "src/core/PanelDataHolder.h"
#include "src/core/UIAniPanel.h"
#include "src/core/UIBasePanel.h"
#include "src/core/UIManager.h"
#include "tests/src/core/CoreTestScene.h"

namespace {

using namespace Qel;

// Opens test panels through UIManager and checks their lifecycle counts, the data they end up
// with, which panel is on top, and how show and hide animations move over time. The panels are
// small probes that count callbacks or pick an animation type, and a fixture must register them
// before a test can open them. Animations advance only through Step at 60 frames a second, so
// values read right after Open or Hide are the starting ones. A closed panel's pointer may be read
// only until the next Step, which destroys it.
class UICountPanelData : public Eng::UIPanelData {
public:
    int value = 5;  // default the panel falls back to
};
// Shares the base class with the real data, so it can be passed to Open but fails the panel's
// class check.
class UnrelatedData : public Eng::UIPanelData {};

// Counts its lifecycle steps and the messages and bus events it gets.
class UICountPanel : public UIBasePanel {
public:
    static constexpr const char* Name = "UICountPanel";
    int inits = 0, opens = 0, shows = 0, hides = 0, closes = 0, busRuns = 0;
    std::vector<int> msgs;
    PanelDataHolder<UICountPanelData> mDataHolder;
    // Returns a reference into the holder, so a write through it is seen by the next read.
    UICountPanelData& mData() { return mDataHolder.Get(); }

    // Registers here and not in OnOpen, which runs again on each reopening and would repeat the
    // registrations.
    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override {
        ++inits;
        mDataHolder.Set(data);
        RegisterMsg({EventUI::UINextCont, EventUI::UILogout});
        AddBusHandler(EventUI::FinishExplore, [this](int, const EventBus::Params&) { ++busRuns; });
    }
    void OnOpen(std::shared_ptr<Eng::UIPanelData>) override { ++opens; }
    void OnShow() override { ++shows; }
    void OnHide() override { ++hides; }
    void OnClose() override {
        ++closes;
        // The override hides the base version, so the base close work happens only through this
        // call.
        UIBasePanel::OnClose();
    }
    void ProcessMsg(int eventId, MsgBase&) override { msgs.push_back(eventId); }
};

class UISecondPanel : public UIBasePanel {
public:
    static constexpr const char* Name = "UISecondPanel";
};

class PanelLifecycleTest : public QelTest::CoreTestScene {
protected:
    void SetUp() override {
        // Runs first because it creates the panel manager and resets the shared state.
        CoreTestScene::SetUp();
        UIManager::Register<UICountPanel>();
        UIManager::Register<UISecondPanel>();
    }
};

// With the default arguments a second Open returns the existing panel and runs only OnOpen.
// Passing false as the third argument makes a new panel with its own OnInit.
TEST_F(PanelLifecycleTest, ReopeningASingleInstancePanelRunsOnOpenWithoutASecondOnInit) {
    auto* first = UIManager::Open<UICountPanel>();
    ASSERT_NE(first, nullptr);
    auto* again = UIManager::Open<UICountPanel>();
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(first->opens, 2);
    // A message registered in OnInit is delivered once, not once per open.
    MsgCenter::Instance().SendMsg(EventUI::UINextCont);
    EXPECT_EQ(first->msgs.size(), 1u);

    auto* separate = UIManager::Open<UICountPanel>(nullptr, Eng::UILayer::Common, false);
    ASSERT_NE(separate, nullptr);
    EXPECT_NE(separate, first);
    EXPECT_EQ(separate->inits, 1);
}

// Each Open passes false, so there are three separate panels with a holder each. Null data and
// data of another class both lead to the default value 5.
TEST_F(PanelLifecycleTest, DataIsKeptWhenOfTheRightClassOtherwiseDefaults) {
    auto given = std::make_shared<UICountPanelData>();
    given->value = 9;
    auto* withData = UIManager::Open<UICountPanel>(given, Eng::UILayer::Common, false);
    auto* withNull = UIManager::Open<UICountPanel>(nullptr, Eng::UILayer::Common, false);
    auto* withOther =
        UIManager::Open<UICountPanel>(std::make_shared<UnrelatedData>(), Eng::UILayer::Common, false);
    EXPECT_EQ(withData->mData().value, 9);
    EXPECT_EQ(withNull->mData().value, 5);
    EXPECT_EQ(withOther->mData().value, 5);
    // The made default is kept, not remade on every read.
    withNull->mData().value = 6;
    EXPECT_EQ(withNull->mData().value, 6);
}

// Both sends after Close come before Step, so the registrations end with the close itself and do
// not wait for the node to be destroyed. Closing a visible panel also runs OnHide once.
TEST_F(PanelLifecycleTest, ClosingEndsMessagesAndBusHandlers) {
    auto* p = UIManager::Open<UICountPanel>();
    EventBus::Instance().Send(EventUI::FinishExplore);
    EXPECT_EQ(p->busRuns, 1);
    UIManager::Close<UICountPanel>();
    EXPECT_EQ(p->closes, 1);
    EXPECT_EQ(p->hides, 1);
    EXPECT_EQ(MsgCenter::Instance().SendMsg(EventUI::UINextCont), 0);
    EXPECT_EQ(EventBus::Instance().Send(EventUI::FinishExplore), 0);
    Step();
    EXPECT_EQ(UIManager::GetPanel<UICountPanel>(), nullptr);
    // Checks the second id registered in OnInit, which no send in this test covered.
    EXPECT_EQ(MsgCenter::Instance().ReceiverCount(EventUI::UILogout), 0);
}

// A hidden panel does not count as top, and showing it again puts it back on top. An empty layer
// gives null.
TEST_F(PanelLifecycleTest, TopmostPanelOfALayer) {
    EXPECT_EQ(UIManager::TopPanel(), nullptr);
    auto* a = UIManager::Open<UICountPanel>();
    auto* b = UIManager::Open<UISecondPanel>();
    EXPECT_EQ(UIManager::TopPanel(), b);
    EXPECT_TRUE(UIManager::IsTop(UISecondPanel::Name));
    UIManager::Hide(b);
    EXPECT_EQ(UIManager::TopPanel(), a);
    EXPECT_EQ(UIManager::TopPanel(Eng::UILayer::Popup), nullptr);
    UIManager::Show(b);
    EXPECT_EQ(UIManager::TopPanel(), b);
    // The panel underneath was visible throughout, so hiding and showing the one above did not run
    // its OnShow again.
    EXPECT_EQ(a->shows, 1);
}

// --- show and hide animations ---------------------------------------------------------

class UIFadePanel : public UIAniPanel {
public:
    static constexpr const char* Name = "UIFadePanel";
    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }
    bool ShowHideAni() const override { return true; }
};

// Leaves ShowHideAni at the base class's value, so only showing is animated.
class UIFadeNoHideAniPanel : public UIAniPanel {
public:
    static constexpr const char* Name = "UIFadeNoHideAniPanel";
    eShowAniType ShowAniType() const override { return eShowAniType::Fade; }
};

// Slides a child laid out per test in from the right.
class UIRightInPanel : public UIAniPanel {
public:
    static constexpr const char* Name = "UIRightInPanel";
    eShowAniType ShowAniType() const override { return eShowAniType::RightIn; }
    // Set before each Open, because OnInit calls it and an empty std::function throws. It is
    // static and keeps the last test's layout until it is replaced.
    static inline std::function<void(Eng::RectTransform&)> layout;  // lays out the moved child
    void OnInit(std::shared_ptr<Eng::UIPanelData>) override {
        // Makes the child the thing that slides, while the panel's own node stays in place.
        mAniTranform = node()->CreateChild("content");
        layout(mAniTranform->Transform());
    }
};

class AniPanelTest : public QelTest::CoreTestScene {
protected:
    void SetUp() override {
        CoreTestScene::SetUp();
        UIManager::Register<UIFadePanel>();
        UIManager::Register<UIFadeNoHideAniPanel>();
        UIManager::Register<UIRightInPanel>();
    }
};

// The fade lasts 0.3 s, which is AniInTime (0.2 s) plus 0.1 s. The checks fall after 9, 16 and 21
// frames in all: 0.15 s, 0.267 s and 0.35 s.
TEST_F(AniPanelTest, FadeShowTakesAlphaFromZeroToOneOverAniInTimePlusATenth) {
    auto* p = UIManager::Open<UIFadePanel>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isHide);
    Eng::CanvasGroup* group = p->node()->GetComponent<Eng::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    Step(9);  // 0.15 s of 0.3 s
    EXPECT_GT(group->alpha, 0.0f);
    EXPECT_LT(group->alpha, 1.0f);
    Step(7);  // 0.2667 s: past AniInTime, still fading
    EXPECT_LT(group->alpha, 1.0f);
    Step(5);  // 0.35 s
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);

    // Reopening a shown panel does not play the animation again.
    UIManager::Open<UIFadePanel>();
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
}

TEST_F(AniPanelTest, FadeHideWithShowHideAniDeactivatesAfterAniOutTime) {
    auto* p = UIManager::Open<UIFadePanel>();
    // Lets the fade in finish (0.333 s), so the hide starts from full alpha.
    Step(20);
    UIManager::Hide(p);
    // The flag changes at once, while the node has to stay active for the fade out to be seen.
    EXPECT_TRUE(p->isHide);
    EXPECT_TRUE(p->node()->ActiveSelf());
    Step(15);  // 0.25 s of 0.3 s
    EXPECT_TRUE(p->node()->ActiveSelf());
    EXPECT_LT(p->GetCanvasGroup()->alpha, 1.0f);
    // Makes 19 frames since Hide, 0.317 s, just past the end of the fade.
    Step(4);
    EXPECT_FALSE(p->node()->ActiveSelf());
    EXPECT_FLOAT_EQ(p->GetCanvasGroup()->alpha, 0.0f);

    // Shown again: fades in from 0 once more and stays active.
    UIManager::Show(p);
    EXPECT_TRUE(p->node()->ActiveSelf());
    EXPECT_FLOAT_EQ(p->GetCanvasGroup()->alpha, 0.0f);
    Step(20);
    EXPECT_FLOAT_EQ(p->GetCanvasGroup()->alpha, 1.0f);
    // Still active after another 0.333 s, so the earlier hide does not switch the panel off again
    // later.
    EXPECT_TRUE(p->node()->ActiveSelf());
}

TEST_F(AniPanelTest, HideWithoutShowHideAniIsImmediate) {
    auto* p = UIManager::Open<UIFadeNoHideAniPanel>();
    Step(20);
    UIManager::Hide(p);
    EXPECT_TRUE(p->isHide);
    // Checked without a Step in between, so the node must be switched off inside Hide.
    EXPECT_FALSE(p->node()->ActiveSelf());
}

TEST_F(AniPanelTest, RightInStartsOffToTheRightPerAnchorCaseAndSlidesBack) {
    struct Case {
        const char* what;
        std::function<void(Eng::RectTransform&)> layout;
        // For a full stretch this is the width, 1920. With a right offset it is the width less
        // that offset, 1720 - 200 = 1520. For a centre anchor it is half the content plus half the
        // root, 200 + 960 = 1160, so anchored x 30 starts at 1190.
        float expectedShift;  // local x moved right at the start
    };
    const float rootWidth = app->Root().Width();  // 1920 on the headless screen
    const Case cases[] = {
        {"stretched, no offsets",
         [](Eng::RectTransform& rt) {
             rt.SetAnchors({0, 0}, {1, 1});
             rt.SetSizeDelta({0, 0});
         },
         rootWidth},
        {"stretched with a right offset of 200",
         [](Eng::RectTransform& rt) {
             rt.SetAnchors({0, 0}, {1, 1});
             rt.SetSizeDelta({-200, 0});
             rt.SetAnchoredPosition({-100, 0});  // left 0, right 200: width 1720
         },
         (rootWidth - 200) - 200},
        {"centre anchored",
         [](Eng::RectTransform& rt) {
             rt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
             rt.SetSizeDelta({400, 300});
             rt.SetAnchoredPosition({30, 0});
         },
         200 + rootWidth / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UIRightInPanel::layout = c.layout;
        // A new instance is needed for each case, because only OnInit applies the layout.
        auto* p = UIManager::Open<UIRightInPanel>(nullptr, Eng::UILayer::Common, false);
        ASSERT_NE(p, nullptr);
        Eng::RectTransform& rt = p->mAniTranform->Transform();
        // Where the layout put it: compute from a fresh node with the same layout.
        Eng::Node* probe = p->node()->CreateChild("probe");
        c.layout(probe->Transform());
        // The moved child cannot supply this value, as it is already shifted when Open returns.
        // The probe has the same parent, so the two local positions compare directly.
        const float home = probe->Transform().LocalPosition().x;
        EXPECT_NEAR(rt.LocalPosition().x, home + c.expectedShift, 0.01f);
        Step(13);  // past AniInTime (0.2 s)
        EXPECT_NEAR(rt.LocalPosition().x, home, 0.01f);
        UIManager::Close(p);
    }
}

// Here the start is a fixed anchored x and not a shift from the resting place: it is 400, not -50
// + 400 = 350. With anchor and pivot both on the right edge, that puts the child's left edge
// exactly on the parent's right edge.
TEST_F(AniPanelTest, RightInAnchoredAtTheRightEdgeStartsWithAnchoredXAtItsWidth) {
    UIRightInPanel::layout = [](Eng::RectTransform& rt) {
        rt.SetAnchors({1, 0.5f}, {1, 0.5f});
        rt.SetPivot({1, 0.5f});
        rt.SetSizeDelta({400, 300});
        rt.SetAnchoredPosition({-50, 0});
    };
    auto* p = UIManager::Open<UIRightInPanel>();
    Eng::RectTransform& rt = p->mAniTranform->Transform();
    EXPECT_FLOAT_EQ(rt.AnchoredPosition().x, 400);
    Step(13);
    EXPECT_NEAR(rt.AnchoredPosition().x, -50, 0.01f);
}

}  // namespace
