// The toast (its time, one at a time, the game's toast service), the input mask, the
// first-time guide (fade, wait, close, missing picture, own loader) and the loading overlay.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/GlobalPath.h"
#include "src/core/QelUtils.h"
#include "src/core/UIManager.h"
#include "src/core/shell/ShellUI.h"
#include "src/core/shell/UILoadingPanel.h"
#include "src/res/framework/ResMgr.h"
#include "src/ui/popups/UIGuidePanel.h"
#include "src/ui/popups/UIMaskPanel.h"
#include "src/ui/popups/UIToast.h"
#include "tests/src/ui/UITestScene.h"

namespace {

using namespace Qel;

// Exercises the small overlays through the same free functions the game calls, such as ShowToast,
// ShowMask and ShowGuide, and then looks up the open panel to inspect it. Time is moved by RunFor,
// and the checks sit just before and just after each limit, so a test fails if a panel leaves
// early or late. Toasts, masks and guides are opened and closed as panels, while the loading
// overlay is one lasting object that moves in and out of view.
class ToastMaskGuideTest : public QelTest::UITestScene {
protected:
    UIToast* Toast() { return UIManager::GetPanel<UIToast>(); }
    // Gives "" both for no toast and for a toast without text, so tests that must tell these apart
    // check Toast() too.
    std::string ToastText() { return Toast() ? TextOf(Toast()->node(), "TvContent") : ""; }
};

TEST_F(ToastMaskGuideTest, ToastStaysForItsTimeOnThePopupLayer) {
    struct Case {
        float time;  // seconds asked for
    };
    for (Case c : {Case{1.5f}, Case{3.0f}}) {
        SCOPED_TRACE(c.time);
        ShowToast("已复制", c.time);
        ASSERT_NE(Toast(), nullptr);
        EXPECT_EQ(Toast()->Layer(), Eng::UILayer::Popup);
        EXPECT_EQ(ToastText(), "已复制");
        // For 1.5 s the toast is checked at 1.4 s, where it must be open, and at 1.6 s, where it
        // must be gone; for 3 s the checks fall at 2.9 and 3.1.
        RunFor(c.time - 0.1f);
        EXPECT_NE(Toast(), nullptr);
        RunFor(0.2f);
        EXPECT_EQ(Toast(), nullptr);
        Step();
    }
}

// The text truncates below its rect, so the box must be tall enough for all its lines: a
// one-line toast keeps the template's box, an ending's long text grows it.
TEST_F(ToastMaskGuideTest, ALongToastShowsAllItsLines) {
    struct Case {
        const char* text;
        bool grows;  // more than the template's one line
    } cases[] = {
        {"存档成功", false},
        {"钟声响彻了整座城南。第二天，高三（13）班的门牌不见了，四楼也不见了。只有钟锤上，多了一根崭新的红绳"
         "。",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ShowToast(c.text, 3);
        Step();
        ASSERT_NE(Toast(), nullptr);
        Eng::Text* text = Toast()->TvContent;
        ASSERT_NE(text, nullptr);
        // The box is the text's parent node; its height is what grows with the text.
        const float boxHeight = text->node()->Parent()->Transform().SizeDelta().y;
        // The half unit allows for rounding between the rect and the measured text.
        EXPECT_GE(text->node()->Transform().GetRect().height + 0.5f, text->PreferredHeight())
            << "no line cut off";
        // A box up to 100.5 high counts as the unchanged one-line box, so this fails both when a
        // short toast grows its box and when a long one does not.
        EXPECT_EQ(boxHeight > 100.5f, c.grows) << boxHeight;
        // Outlasts the 3 s asked for, so the next case starts with no toast open.
        RunFor(3.1f);
        Step();
    }
}

TEST_F(ToastMaskGuideTest, SecondToastReplacesTheFirstAtOnceAndKeepsItsOwnTime) {
    ShowToast("first");
    UIToast* first = Toast();
    ASSERT_NE(first, nullptr);
    // The first toast has used 1.0 s of its time when the second one replaces it.
    RunFor(1.0f);
    ShowToast("second");
    ASSERT_NE(Toast(), nullptr);
    // A new panel and not the old one with new text, so the first toast's remaining time cannot
    // end the second.
    EXPECT_NE(Toast(), first);
    EXPECT_EQ(ToastText(), "second");
    Step();
    EXPECT_EQ(panels->Panels(Eng::UILayer::Popup).size(), 1u) << "the first toast is still open";
    // Past the first toast's end: the second one stays for its own 1.5 s.
    RunFor(1.0f);
    EXPECT_EQ(ToastText(), "second");
    // The second toast was open at 1.0 s and is now at 1.6 s, past its 1.5 s.
    RunFor(0.6f);
    EXPECT_EQ(Toast(), nullptr);
}

TEST_F(ToastMaskGuideTest, EmptyTextShowsNothingAndCopyTextShowsARealToast) {
    ShowToast("");
    Step();
    EXPECT_EQ(Toast(), nullptr);
    QelUtils::CopyText("12345");
    // Checked with no frame in between: the toast is already open when CopyText returns.
    EXPECT_EQ(ToastText(), QelUtils::COPY_TOAST);
}

TEST_F(ToastMaskGuideTest, MaskBlocksTapsFromShowToHide) {
    int taps = 0;
    Eng::Node* btn = Eng::Node::Create("Btn", app->Root().Layer(Eng::UILayer::Common));
    btn->Transform().SetSizeDelta(Eng::Vec2{200, 100});
    btn->AddComponent<Eng::Image>();
    btn->AddComponent<Eng::Button>()->onClick->AddListener([&] { ++taps; });

    ShowMask();
    auto* mask = UIManager::GetPanel<UIMaskPanel>();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Layer(), Eng::UILayer::Popup);
    EXPECT_FALSE(Tap(btn));
    EXPECT_EQ(taps, 0);
    // Shows that the mask has no time limit of its own within 5 s.
    RunFor(5);
    EXPECT_NE(UIManager::GetPanel<UIMaskPanel>(), nullptr) << "the mask lives until HideMask";

    HideMask();
    Step();
    EXPECT_EQ(UIManager::GetPanel<UIMaskPanel>(), nullptr);
    // The same button takes the tap now, which proves that the mask alone stopped the earlier one.
    EXPECT_TRUE(Tap(btn));
    EXPECT_EQ(taps, 1);
    HideMask();  // no mask: nothing happens
}

TEST_F(ToastMaskGuideTest, GuideShowsItsPictureAndIgnoresTapsDuringFadeAndWait) {
    // The file carries the extension and the guide is asked for without it, so the lookup adds
    // ".png" itself.
    WriteBuiltinPng("guide_test.png", 640, 360);
    ShowGuide("guide_test");
    auto* guide = UIManager::GetPanel<UIGuidePanel>();
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(guide->mIvGuide->texture, nullptr);
    // Equals the size of the picture written above, so the image took its size from the texture.
    EXPECT_EQ(guide->mIvGuide->node()->Transform().SizeDelta(), (Eng::Vec2{640, 360}))
        << "not at native size";
    EXPECT_FLOAT_EQ(guide->mIvGuide->color.a, 0.0f);

    RunFor(0.5f);
    // Half a second in, the fade must be under way but neither barely begun nor nearly done.
    EXPECT_GT(guide->mIvGuide->color.a, 0.2f);
    EXPECT_LT(guide->mIvGuide->color.a, 0.8f);
    // Taps on the backdrop and the picture through the fade and the wait do nothing.
    for (float t : {0.5f, 1.0f, 1.0f, 0.9f}) {  // up to 3.9 s
        TapScreen(Eng::Vec2{20, 20});
        RunFor(t);
        EXPECT_NE(UIManager::GetPanel<UIGuidePanel>(), nullptr) << "closed by a tap before the countdown";
    }
    EXPECT_FLOAT_EQ(guide->mIvGuide->color.a, 1.0f);
    // The picture is fully opaque by now, so being visible is not enough: the wait has to end as
    // well.
    EXPECT_FALSE(guide->CanClose());
    RunFor(0.2f);  // past 4 s
    EXPECT_TRUE(guide->CanClose());
    TapScreen(Eng::Vec2{20, 20});
    EXPECT_EQ(UIManager::GetPanel<UIGuidePanel>(), nullptr);
    Step();
    // Its own loader let go of the picture.
    EXPECT_EQ(ResMgr::Instance().LiveCount(), 0);
}

TEST_F(ToastMaskGuideTest, GuideWithoutAPictureLogsTheErrorAndCloses) {
    for (const std::string name : {"", "guide_nowhere"}) {
        SCOPED_TRACE(name);
        // The log keeps the lines of the earlier case, so each case compares with its own starting
        // count and expects exactly one more.
        const int before = CountLogged(UIGuidePanel::MISSING_PICTURE);
        ShowGuide(name);
        // No frame is stepped, so the guide must have closed itself while it was being opened.
        EXPECT_EQ(UIManager::GetPanel<UIGuidePanel>(), nullptr);
        EXPECT_EQ(CountLogged(UIGuidePanel::MISSING_PICTURE), before + 1);
        Step();
    }
}

TEST_F(ToastMaskGuideTest, EveryBuiltInGuidePictureOpensTheGuide) {
    // SetUp points the assets at an empty temporary folder; this switches to the repository's own
    // pictures and keeps the temporary data folder. The next SetUp sets both paths again.
    GlobalPath::InitPath(mData.string(), (std::filesystem::path(QEL_SOURCE_DIR) / "assets").string());
    for (const std::string& name :
         {UIGuidePanelData::GUIDE_PANORAMA, UIGuidePanelData::GUIDE_DOOR, UIGuidePanelData::GUIDE_WOOD}) {
        SCOPED_TRACE(name);
        ShowGuide(name);
        auto* guide = UIManager::GetPanel<UIGuidePanel>();
        ASSERT_NE(guide, nullptr);
        ASSERT_NE(guide->mIvGuide->texture, nullptr);
        EXPECT_GT(guide->mIvGuide->texture->Width(), 0);
        // Closed directly, without the four seconds a tap would have to wait for.
        UIManager::Close(guide);
        Step();
    }
}

TEST_F(ToastMaskGuideTest, LoadingOverlayIsHiddenWhenMadeAndMovesInAndOut) {
    // Hide comes before any Show, so the overlay is first seen in its hidden state.
    UILoadingPanel::Hide();
    UILoadingPanel* overlay = UILoadingPanel::Current();
    ASSERT_NE(overlay, nullptr);
    // Hidden means moved to this position, not closed, which is why the same object is expected
    // back after Show.
    EXPECT_EQ(overlay->Transform().AnchoredPosition(), UILoadingPanel::HIDDEN_POSITION);
    EXPECT_EQ(overlay->mTvText->GetText(), "");

    UILoadingPanel::Show();
    EXPECT_EQ(UILoadingPanel::Current(), overlay) << "a second overlay was made";
    EXPECT_EQ(overlay->Transform().AnchoredPosition(), (Eng::Vec2{0, 0}));
    EXPECT_EQ(overlay->mTvText->GetText(), "加载中...");
    // A Show while the overlay is already in view just changes the text.
    UILoadingPanel::Show("登录中");
    EXPECT_EQ(overlay->mTvText->GetText(), "登录中");

    UILoadingPanel::Hide();
    EXPECT_EQ(overlay->Transform().AnchoredPosition(), UILoadingPanel::HIDDEN_POSITION);
    EXPECT_EQ(overlay->mTvText->GetText(), "");
}

}  // namespace
