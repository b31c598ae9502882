// The home screen with the game's own reading panel: starting opens it with the server's
// answer and hides the home screen; the reading panel's way home (here: the popup of a
// chapter whose content file is missing) shows the same home screen again, with its
// figure back in place and its music.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/media/Audio.h"
#include "engine/media/MediaComponents.h"
#include "engine/scene/Node.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/UIManager.h"
#include "src/reading/InstallReadingPanel.h"
#include "src/reading/ReadingComponents.h"
#include "src/ui/home/UIHomePanel.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "tests/src/ui/HomeTestScene.h"

namespace QelTest {
namespace {

class HomeReadingTest : public HomeTestScene {
protected:
    void SetUp() override {
        mStandIns = {"UILoginPanel", "UINotePanel", "UISettingPanel"};
        HomeTestScene::SetUp();
        Eng::RegisterMediaComponents();
        Qel::RegisterReadingComponents();
        Qel::InstallReadingPanel();
    }
    void TearDown() override {
        if (panels) panels->CloseAll(Eng::UILayer::Common);
        if (app) Step(2);
        HomeTestScene::TearDown();
    }
};

TEST_F(HomeReadingTest, StartingOpensTheReadingPanelAndItsWayHomeShowsTheSameHomeScreen) {
    std::filesystem::remove(mData / "CS/FilesCache/story/1101.dat");
    auto* home = EnterHome();
    ASSERT_NE(home, nullptr);
    const Eng::Vec2 start = home->mIvVantro->Transform().AnchoredPosition();
    ASSERT_TRUE(Tap(home->mBtnStart->node()));
    ASSERT_TRUE(StepUntil([] { return Qel::UIManager::GetPanel("UIReadPanel") != nullptr; }));
    EXPECT_FALSE(home->IsShown());

    auto* popup = Qel::UIManager::GetPanel<Qel::UIPopupCommon>();
    ASSERT_TRUE(
        StepUntil([&] { return (popup = Qel::UIManager::GetPanel<Qel::UIPopupCommon>()) != nullptr; }));
    EXPECT_NE(TextOf(popup->node(), "TvContent").find("按确定回到主界面"), std::string::npos);
    ASSERT_TRUE(Tap(popup->BtnSure->node()));
    Step(2);
    EXPECT_EQ(Qel::UIManager::GetPanel<Qel::UIHomePanel>(), home);
    EXPECT_TRUE(home->IsShown());
    EXPECT_EQ(home->mIvVantro->Transform().AnchoredPosition(), start);
    EXPECT_FLOAT_EQ(home->mIvVantro->Transform().LocalScale().x, 1.0f);
    EXPECT_TRUE(StepUntil([] { return Eng::Audio::IsMusicPlaying(); }));
}

}  // namespace
}  // namespace QelTest
