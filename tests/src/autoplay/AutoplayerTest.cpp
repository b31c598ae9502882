// The autoplay on real screens: it registers and signs in a fresh account on the account
// login against the real game server, signs in through the desktop's channel login, answers the common popup
// by its confirm button, keeps the exit popup from quitting, and ends a run with the right status at the cap
// and on a soft lock. It only taps and types; the screens do the rest.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "server/GameServer.h"
#include "src/autoplay/Autoplayer.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/shell/ShellUI.h"
#include "src/net/Api.h"
#include "src/net/InstallNetService.h"
#include "src/platform/desktop/UIDevLoginPanel.h"
#include "src/platform/login/UILoginPanel.h"
#include "src/platform/startup/InitPCPlatform.h"
#include "tests/src/autoplay/AutoplayScene.h"
#include "tests/src/platform/ServerPlatformScene.h"

namespace {

using Qel::Autoplayer;

class AutoplayerTest : public QelTest::AutoplayScene<QelTest::ServerPlatformScene> {
protected:
    void SetUp() override {
        AutoplayScene::SetUp();
        mOptions.accountName = "apfresh01";
        mOptions.accountPassword = "ap-secret-01";
    }
};

TEST_F(AutoplayerTest, RegistersAFreshAccountOnTheAccountLoginAndSignsIn) {
    ASSERT_NE(Qel::UIManager::Open<Platform::UILoginPanel>(), nullptr);
    Play();
    ASSERT_TRUE(PlayUntil([] { return Qel::GlobalGameData::TempData()->IsLogin(); }, 30)) << Written();
    EXPECT_EQ(Qel::GlobalGameData::TempData()->UserInfo->username, "apfresh01");
    ASSERT_TRUE(PlayUntil([] { return !Qel::UIManager::IsOpen(Platform::UILoginPanel::Name); }, 5));
    Step();
    const std::string t = Written();
    for (const char* line : {"open UILoginPanel\n", "toast 注册成功，请登录\n", "close UILoginPanel\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << " missing from\n" << t;
    EXPECT_LT(t.find("open UILoginPanel"), t.find("close UILoginPanel"));
    EXPECT_EQ(t.find("ap-secret-01"), std::string::npos) << "the password stays out of the transcript";
}

TEST_F(AutoplayerTest, SignsInThroughTheDesktopsChannelLogin) {
    Eng::Node::Create("PlatformStartup")->AddComponent<Common::Platform::InitPCPlatform>();
    Step();
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::TapLogin);
    Step();
    ASSERT_TRUE(Qel::UIManager::IsOpen(Platform::UIDevLoginPanel::Name));
    Play();
    ASSERT_TRUE(PlayUntil([] { return Qel::GlobalGameData::TempData()->IsLogin(); }, 30)) << Written();
    ASSERT_TRUE(PlayUntil([] { return !Qel::UIManager::IsOpen(Platform::UIDevLoginPanel::Name); }, 5));
    Step();
    EXPECT_NE(Written().find("close UIDevLoginPanel\n"), std::string::npos) << Written();
}

TEST_F(AutoplayerTest, AnswersACommonPopupByItsConfirmButton) {
    int sure = 0, cancel = 0;
    Qel::ShowPopup([&](Qel::UIPopupCommonData& d) {
        d.Content = "是否进入该章节?";
        d.ActionBtnRightClick = [&] { ++sure; };
        d.ActionBtnLeftClick = [&] { ++cancel; };
    });
    Play();
    ASSERT_TRUE(PlayUntil([&] { return sure == 1; }, 5)) << Written();
    EXPECT_EQ(cancel, 0);
    Step();
    const std::string t = Written();
    EXPECT_NE(t.find("popup UIPopupCommon 提示 | 是否进入该章节?"), std::string::npos) << t;
    EXPECT_NE(t.find("close UIPopupCommon\n"), std::string::npos) << t;
}

TEST_F(AutoplayerTest, EndsAtTheCapOrAfterAMinuteWithoutProgress) {
    mOptions.capSeconds = Eng::Time::time() + 5;
    Autoplayer& capped = Play();
    PlayUntil([] { return false; }, 10);
    EXPECT_EQ(capped.State(), Autoplayer::eState::CapReached);
    EXPECT_EQ(capped.ExitStatus(), 4);
    EXPECT_NE(capped.Message().find("--seconds cap"), std::string::npos) << capped.Message();

    // Nothing on the screen to answer: a soft lock once 60 game seconds pass.
    mOptions.capSeconds = 0;
    Autoplayer& locked = Play();
    const float start = Eng::Time::time();
    PlayUntil([] { return false; }, 70);
    EXPECT_EQ(locked.State(), Autoplayer::eState::SoftLocked);
    EXPECT_EQ(locked.ExitStatus(), 3);
    EXPECT_NEAR(Eng::Time::time() - start, 60, 0.1f);
    EXPECT_NE(locked.Message().find("soft lock"), std::string::npos) << locked.Message();
}

}  // namespace
