// The common and quit popups: what they show, which ways out they offer, the order of
// closing and actions, and the hidden developer trigger on the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/UIBasePanel.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIToastData.h"
#include "src/core/shell/ShellUI.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "src/ui/popups/UIPopupExit.h"
#include "tests/src/ui/UITestScene.h"

namespace {

using namespace Qel;

// Stands in for the developer settings screen.
class UIInnerSettingPanel : public UIBasePanel {
public:
    static constexpr const char* Name = "UIInnerSettingPanel";
};

// Runs the real popups above a tappable screen. Most checks follow a tap with no frame stepped in
// between, so they pin what happens inside the tap itself: which action ran, and whether the popup
// was already gone.
class PopupTest : public QelTest::UITestScene {
protected:
    void SetUp() override {
        UITestScene::SetUp();
        UIManager::Register<UIInnerSettingPanel>();
        // A screen behind the popups that counts the taps reaching it.
        Eng::Node* behind = Eng::Node::Create("Behind", app->Root().Layer(Eng::UILayer::Common));
        // Anchors from corner to corner with a zero size delta stretch the node over the whole
        // layer, so a tap that gets past a popup lands on it wherever it falls.
        behind->Transform().SetAnchors(Eng::Vec2{0, 0}, Eng::Vec2{1, 1});
        behind->Transform().SetSizeDelta(Eng::Vec2{0, 0});
        behind->AddComponent<Eng::Image>();
        behind->AddComponent<Eng::Button>()->onClick->AddListener([this] { ++behindTaps; });
    }
    UIPopupCommon* Popup() { return UIManager::GetPanel<UIPopupCommon>(); }
    // A spot of the backdrop outside the popup's box.
    void TapOutside() { TapScreen(Eng::Vec2{40, 40}); }

    // Taps that got past the popup; the tests expect it to stay 0.
    int behindTaps = 0;
};

TEST_F(PopupTest, ShowsItsRecordWithTheDefaultsOnThePopupLayer) {
    // Sets nothing but the content, so the title and both labels checked below come from the
    // record's defaults.
    ShowPopup([](UIPopupCommonData& d) { d.Content = "是否进入该章节?"; });
    UIPopupCommon* p = Popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Layer(), Eng::UILayer::Popup);
    EXPECT_EQ(TextOf(p->node(), "TvTitle"), "提示");
    EXPECT_EQ(TextOf(p->node(), "TvContent"), "是否进入该章节?");
    EXPECT_EQ(TextOf(p->node(), "BtnCancle/Label"), "取消");
    EXPECT_EQ(TextOf(p->node(), "BtnSure/Label"), "确定");
    EXPECT_TRUE(p->BtnCancle->node()->ActiveInHierarchy());
    EXPECT_TRUE(p->BtnSure->node()->ActiveInHierarchy());

    // A record of another class is replaced by a default one.
    UIManager::Close(p);
    Step();
    // Opening by name accepts a record of a different class, which is how a foreign one can reach
    // the popup. The default title with an empty content shows that nothing was taken from it.
    UIManager::Open(UIPopupCommon::Name, std::make_shared<UIToastData>(), Eng::UILayer::Popup);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(TextOf(Popup()->node(), "TvTitle"), "提示");
    EXPECT_EQ(TextOf(Popup()->node(), "TvContent"), "");
}

TEST_F(PopupTest, WithoutLeftButtonAndOutsideTapsOffOnlyTheRightButtonLeaves) {
    int right = 0;
    ShowPopup([&](UIPopupCommonData& d) {
        d.Content = "初始化数据失败，请联系客服~";
        d.ShowBtnLeft = false;
        d.ClickEmptyCanHide = false;
        d.ActionBtnRightClick = [&] { ++right; };
    });
    UIPopupCommon* p = Popup();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->BtnCancle->node()->ActiveInHierarchy());
    // Repeats the tap with frames in between, so a close that is delayed, or that needs more than
    // one tap, would show as well.
    for (int i = 0; i < 3; ++i) {
        TapOutside();
        Step(10);
    }
    // Compares the pointer and not just its presence: a popup closed and opened again would be
    // another panel.
    ASSERT_EQ(Popup(), p) << "a tap outside closed a popup that does not allow it";
    EXPECT_EQ(behindTaps, 0) << "a tap went through the popup to the screen behind";
    // The hidden left button must not take a tap either; Tap reports false and the popup stays.
    EXPECT_FALSE(Tap(p->BtnCancle->node()));
    EXPECT_EQ(Popup(), p);

    ASSERT_TRUE(Tap(p->BtnSure->node()));
    EXPECT_EQ(right, 1);
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(PopupTest, OutsideTapClosesWithoutActionWhenAllowed) {
    // Both actions share one counter, so 0 rules out the left and the right one together.
    int actions = 0;
    ShowPopup([&](UIPopupCommonData& d) {
        d.ActionBtnLeftClick = [&] { ++actions; };
        d.ActionBtnRightClick = [&] { ++actions; };
    });
    ASSERT_NE(Popup(), nullptr);
    TapOutside();
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(behindTaps, 0);
}

TEST_F(PopupTest, EachButtonClosesThePopupBeforeItsActionRuns) {
    struct Case {
        bool right;            // which button is tapped
        const char* expected;  // the action that must run
    };
    // The first case taps BtnCancle and expects "left", the second taps BtnSure and expects
    // "right".
    for (const Case& c : {Case{false, "left"}, Case{true, "right"}}) {
        SCOPED_TRACE(c.expected);
        std::vector<std::string> ran;
        bool closedWhenRun = false;
        ShowPopup([&](UIPopupCommonData& d) {
            d.ActionBtnLeftClick = [&] {
                // Looked up inside the action, because after the tap the popup is gone in either
                // order and the check could no longer tell which came first.
                closedWhenRun = Popup() == nullptr;
                ran.push_back("left");
            };
            d.ActionBtnRightClick = [&] {
                closedWhenRun = Popup() == nullptr;
                ran.push_back("right");
            };
        });
        UIPopupCommon* p = Popup();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(Tap(c.right ? p->BtnSure->node() : p->BtnCancle->node()));
        // Comparing the whole list fails on the wrong action, on both actions and on one action
        // run twice.
        EXPECT_EQ(ran, std::vector<std::string>{c.expected});
        EXPECT_TRUE(closedWhenRun);
        Step();
    }
}

TEST_F(PopupTest, RightButtonActionOpeningAnotherPopupSeesTheFirstClosed) {
    UIPopupCommon* second = nullptr;
    bool firstClosed = false;
    ShowPopup([&](UIPopupCommonData& d) {
        d.Content = "first";
        d.ActionBtnRightClick = [&] {
            // Must be read before the second popup opens, since from then on Popup() finds that
            // one.
            firstClosed = Popup() == nullptr;
            ShowPopup([](UIPopupCommonData& d2) { d2.Content = "second"; });
            second = Popup();
        };
    });
    UIPopupCommon* first = Popup();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Tap(first->BtnSure->node()));
    EXPECT_TRUE(firstClosed);
    ASSERT_NE(second, nullptr);
    // A reused panel would still be in the middle of the first one's close, which could then take
    // the second popup away with it.
    EXPECT_NE(second, first) << "the closed popup was reused for the second one";
    EXPECT_EQ(TextOf(second->node(), "TvContent"), "second");
    // Lets a frame pass so that whatever the first close left pending is done; the second popup
    // must then be the single panel on its layer.
    Step();
    EXPECT_EQ(Popup(), second);
    EXPECT_EQ(panels->Panels(Eng::UILayer::Popup).size(), 1u);
    EXPECT_TRUE(second->node()->ActiveInHierarchy());
}

TEST_F(PopupTest, ThirdTitleActivationOpensTheDeveloperSettingsAndClosesThePopup) {
    // A typed null pointer means no record at all; the popup must open all the same.
    ShowPopup(std::shared_ptr<UIPopupCommonData>());
    UIPopupCommon* p = Popup();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Tap(p->TvTitle->node()));
    ASSERT_TRUE(Tap(p->TvTitle->node()));
    // Two taps count to 2 and leave the popup open; the settings screen must not be there before
    // the third.
    EXPECT_EQ(p->clickNum, 2);
    EXPECT_TRUE(Logged("触发长按2"));
    EXPECT_FALSE(UIManager::IsOpen(UIInnerSettingPanel::Name));
    EXPECT_EQ(Popup(), p);

    ASSERT_TRUE(Tap(p->TvTitle->node()));
    EXPECT_TRUE(Logged("触发长按3"));
    // The third tap logged 3 yet the counter reads 0, so the count is logged first and then starts
    // over.
    EXPECT_EQ(p->clickNum, 0);
    auto* inner = UIManager::GetPanel<UIInnerSettingPanel>();
    ASSERT_NE(inner, nullptr);
    // The settings screen goes to the Common layer, below the Popup layer the title was tapped on,
    // so the popup has to close for it to be usable.
    EXPECT_EQ(inner->Layer(), Eng::UILayer::Common);
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(PopupTest, QuitPopupIsAPanelOfItsOwnWithItsOwnRecord) {
    int quits = 0;
    auto data = std::make_shared<UIPopupExitData>();
    data->Content = "是否确定退出游戏?";
    data->ClickEmptyCanHide = false;
    data->ActionBtnRightClick = [&] { ++quits; };
    ShowPopupExit(data);
    auto* exit = UIManager::GetPanel<UIPopupExit>();
    ASSERT_NE(exit, nullptr);
    // The quit popup has its own class and name, so looking up the common popup must not find it.
    EXPECT_EQ(Popup(), nullptr) << "the quit popup is not the common popup";
    EXPECT_EQ(exit->Layer(), Eng::UILayer::Popup);
    EXPECT_EQ(TextOf(exit->node(), "TvContent"), "是否确定退出游戏?");
    // ClickEmptyCanHide is false in this record, so the quit popup has to survive the tap just as
    // the common one does.
    TapOutside();
    EXPECT_NE(UIManager::GetPanel<UIPopupExit>(), nullptr);
    ASSERT_TRUE(Tap(exit->BtnSure->node()));
    EXPECT_EQ(quits, 1);
    Step();

    // The common popup's record is foreign to the quit popup.
    auto common = std::make_shared<UIPopupCommonData>();
    common->Content = "not mine";
    UIManager::Open(UIPopupExit::Name, common, Eng::UILayer::Popup);
    ASSERT_NE(UIManager::GetPanel<UIPopupExit>(), nullptr);
    // Both records have a Content field, so an empty text proves the foreign record was replaced
    // and not read as if it were the popup's own.
    EXPECT_EQ(TextOf(UIManager::GetPanel<UIPopupExit>()->node(), "TvContent"), "");
}

}  // namespace
