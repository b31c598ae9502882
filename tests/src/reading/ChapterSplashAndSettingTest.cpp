// The chapter title card (picture, its sequence, restarting it) and the reading-settings
// element (the pause menu it opens with its three callbacks, the jump button's long press).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "engine/core/tween/TweenManager.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/UIBasePanel.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIEscPanelData.h"
#include "src/data/JChapterMap.h"
#include "src/reading/PanelChapterSplash.h"
#include "src/reading/PanelReadSetting.h"
#include "src/res/framework/ResLoader.h"
#include "tests/src/reading/ReadingTestScene.h"

namespace QelTest {
namespace {

// Runs the title card and the reading-settings element inside the reading panel of
// ReadingTestScene, moving the game clock with RunFor and Step and checking node state, alpha and
// callback counts between the steps. The splash tests pass chapters to ShowSplash with a loader
// held by the fixture. The settings tests first put a small template and a recording panel under
// the pause menu's registered name, then tap the button and call the recorded callbacks by hand.
// Both fixtures look their element up in SetUp, so nothing may use it before that.
class SplashTest : public ReadingTestScene {
protected:
    void SetUp() override {
        ReadingTestScene::SetUp();
        ASSERT_NE(ReadPanel(), nullptr);
        splash = ReadPanel()->Find<Qel::PanelChapterSplash>("PanelChapterSplash");
        ASSERT_NE(splash, nullptr);
        loader = Qel::ResLoader::Allocate();
    }
    // Undoes SetUp in reverse: the loader goes back to its cache first, then the base class takes
    // the scene down.
    void TearDown() override {
        loader->Recycle2Cache();
        ReadingTestScene::TearDown();
    }
    Qel::PanelChapterSplash* splash = nullptr;
    std::shared_ptr<Qel::ResLoader> loader;
};

// The card runs 0.2 s + 0.2 s of fading and a 4 s hold, so the callback is due at 4.4 s. The
// checks at 4.35 s and 4.45 s lie on either side of that moment, and the one at 5.0 s comes after
// the card has hidden itself.
TEST_F(SplashTest, TitleFadesInHoldsFourSecondsThenFinishesAndHides) {
    WriteDownloadedPng("title/ch1.png", 64, 32);
    Qel::JChapterMap chapter;
    chapter.chapterid = 101;
    chapter.titleimg = "title/ch1.png";
    int finished = 0;
    splash->ShowSplash([&] { ++finished; }, chapter, loader.get());
    EXPECT_TRUE(splash->node()->ActiveSelf());
    RunFor(0.45f);
    ASSERT_NE(splash->mIvChapterTitle->texture, nullptr);
    // The picture's node takes the size of the loaded image, here the 64 pixel width written
    // above.
    EXPECT_EQ(splash->mIvChapterTitle->node()->Transform().SizeDelta().x, 64);
    EXPECT_FLOAT_EQ(splash->mCanvasGroup->alpha, 1.0f);
    EXPECT_FLOAT_EQ(splash->mIvChapterTitle->color.a, 1.0f);
    RunFor(3.9f);  // 4.35 s
    EXPECT_EQ(finished, 0);
    RunFor(0.1f);  // 4.45 s: after 0.2 + 0.2 + 4
    EXPECT_EQ(finished, 1);
    // The callback comes before the card is hidden, so a caller can put the next screen under it.
    EXPECT_TRUE(splash->node()->ActiveSelf());
    RunFor(0.55f);
    EXPECT_FALSE(splash->node()->ActiveSelf());
    EXPECT_EQ(splash->mIvChapterTitle->texture, nullptr) << "hiding removes the picture";
    EXPECT_FLOAT_EQ(splash->mIvChapterTitle->color.a, 0.0f);
    EXPECT_EQ(finished, 1);
}

// The second start comes at 2.0 s, so its callback is due at 2.0 + 4.4 = 6.4 s. The first sequence
// would have ended at 4.4 s; seeing no call at 5.0 s shows that it was dropped together with its
// callback.
TEST_F(SplashTest, StartedAgainTheCardRestartsItsSequence) {
    Qel::JChapterMap chapter;
    chapter.chapterid = 102;
    // This test writes no picture for the title, so the callback times checked here do not depend
    // on one being loaded.
    chapter.titleimg = "title/none.png";
    int first = 0, second = 0;
    splash->ShowSplash([&] { ++first; }, chapter, loader.get());
    RunFor(2.0f);
    splash->ShowSplash([&] { ++second; }, chapter, loader.get());
    RunFor(3.0f);  // 5 s after the first start
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    // Now at 6.5 s, 4.5 s after the second start and so just past its 4.4 s.
    RunFor(1.5f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// The branch has no title of its own, so the picture comes from the chapter in ctx->read->chapters
// whose id equals its pchapterid. The 48 pixel width can only be the parent's picture.
TEST_F(SplashTest, ABranchTakesItsParentsTitleAndNoTitleIsLogged) {
    auto parent = Make<Qel::JChapterMap>(R"({"chapterid": 1, "titleimg": "title/parent.png"})");
    ctx->read->chapters = {parent};
    WriteDownloadedPng("title/parent.png", 48, 16);
    Qel::JChapterMap branch;
    branch.chapterid = 11;
    branch.pchapterid = 1;
    splash->ShowSplash(nullptr, branch, loader.get());
    RunFor(0.5f);
    ASSERT_NE(splash->mIvChapterTitle->texture, nullptr);
    EXPECT_EQ(splash->mIvChapterTitle->node()->Transform().SizeDelta().x, 48);

    // Neither a title nor a parent: the log line ends with the chapter id, 77 here.
    Qel::JChapterMap bare;
    bare.chapterid = 77;
    splash->ShowSplash(nullptr, bare, loader.get());
    EXPECT_TRUE(Logged(Qel::PanelChapterSplash::EMPTY_TITLE + "77"));
}

// Stands in for the pause menu under its registered name; keeps what it was opened with.
class TestEscPanel : public Qel::UIBasePanel {
public:
    // Static because the panel manager creates the panel and the test holds no pointer to it. The
    // value outlives a test, which is why SetUp resets it.
    static inline std::shared_ptr<Qel::UIEscPanelData> opened;
    void OnInit(std::shared_ptr<Eng::UIPanelData> data) override {
        // The cast gives null for data of another type, so the test's null check also proves the
        // type handed over.
        opened = std::dynamic_pointer_cast<Qel::UIEscPanelData>(data);
    }
};

class ReadSettingTest : public ReadingTestScene {
protected:
    // The template file is written before its folder is added, and the panel is registered before
    // a test can tap the button that opens it.
    void SetUp() override {
        ReadingTestScene::SetUp();
        const auto folder = mRoot / "templates";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "UIEscPanel.json")
            << R"({"name": "UIEscPanel", "rect": {"anchor": "stretch"}})";
        Eng::TemplateLibrary::Instance().AddFolder(folder);
        Eng::PanelManager::RegisterPanel<TestEscPanel>(Qel::UIEscPanelData::PanelName);
        TestEscPanel::opened.reset();
        ASSERT_NE(ReadPanel(), nullptr);
        setting = ReadPanel()->Find<Qel::PanelReadSetting>("PanelReadSetting");
        ASSERT_NE(setting, nullptr);
    }
    float OpenAlpha() { return setting->mBtnOpen->node()->GetComponent<Eng::Image>()->color.a; }
    Qel::PanelReadSetting* setting = nullptr;
};

// The first tap has to tell the listener false exactly once. The second is delivered too, but
// falls inside the cool-down and must not add another entry.
TEST_F(ReadSettingTest, TheMenuButtonReturnsToNormalReadingAndOpensThePauseMenu) {
    std::vector<bool> told;
    setting->SetOpenListener([&](bool v) { told.push_back(v); });
    RunFor(0.6f);  // cool-downs count from the start of the game clock
    ASSERT_TRUE(Tap(setting->mBtnOpen->node()));
    ASSERT_TRUE(Tap(setting->mBtnOpen->node()));  // within the 0.5 s cool-down
    EXPECT_EQ(told, (std::vector<bool>{false}));
    ASSERT_NE(TestEscPanel::opened, nullptr);
    EXPECT_TRUE(Qel::UIManager::IsOpen(Qel::UIEscPanelData::PanelName));

    TestEscPanel::opened->OnStartShow();
    RunFor(0.15f);
    EXPECT_FLOAT_EQ(OpenAlpha(), 0.0f);
    TestEscPanel::opened->OnStartHide();
    RunFor(0.1f);
    EXPECT_GT(OpenAlpha(), 0.0f);
    EXPECT_LT(OpenAlpha(), 1.0f);
    RunFor(0.15f);
    EXPECT_FLOAT_EQ(OpenAlpha(), 1.0f);
    TestEscPanel::opened->OnStartShow();
    RunFor(0.05f);
    // Closing comes 0.05 s into a fade-out. The tweens are killed and alpha is read without a
    // clock step in between, so full alpha must already be there and cannot be the end of a fade.
    TestEscPanel::opened->OnClose();
    Eng::TweenManager::KillAll();
    EXPECT_FLOAT_EQ(OpenAlpha(), 1.0f);
}

TEST_F(ReadSettingTest, HoldingTheJumpButtonAsksForTheJumpScreen) {
    int held = 0;
    setting->SetHoldListener([&] { ++held; });
    setting->ShowJumpButton(true);
    // One frame passes between showing the button and measuring it, because the press position
    // below is computed from its rect.
    Step(1);
    Eng::Node* jump = setting->mBtnTest->node();
    // The events take screen pixels, so the centre goes from the button's own space to UI space
    // and then through UIToScreen.
    const Eng::Vec2 centre = jump->Transform().TransformPoint(jump->Transform().GetRect().Center());
    const Eng::Vec2 pixel = app->Root().UIToScreen(centre);
    // A short press is a click, not a hold.
    app->Events().PointerDown(0, pixel);
    RunFor(0.3f);
    app->Events().PointerUp(0, pixel);
    EXPECT_EQ(held, 0);
    app->Events().PointerDown(0, pixel);
    // The hold time lies between the 0.3 s press, which did not count, and this 1.2 s one. The
    // listener runs once per hold, however long the press goes on.
    RunFor(1.2f);
    app->Events().PointerUp(0, pixel);
    EXPECT_EQ(held, 1);
}

}  // namespace
}  // namespace QelTest
