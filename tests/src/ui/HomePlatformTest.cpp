// The home screen with the desktop's platform layer: the login gate's anti-addiction
// check goes through the platform's account door to the desktop service, whose answer
// lets the player in and loads the data from the game server; logging out reaches the
// service too.
#include <gtest/gtest.h>

#include <memory>

#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IPlatformAccount.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/platform/desktop/DesktopAntiAddiction.h"
#include "src/platform/login/PlatformAccount.h"
#include "src/platform/sdk/PlatformSdk.h"
#include "src/platform/startup/AntiAddictionCallback.h"
#include "src/ui/home/UIHomePanel.h"
#include "tests/src/ui/HomeTestScene.h"

namespace QelTest {
namespace {

class HomePlatformTest : public HomeTestScene {
protected:
    void SetUp() override {
        HomeTestScene::SetUp();
        mAnti = std::make_shared<Platform::DesktopAntiAddiction>();
        mAnti->Init("test", false, &Common::Platform::AntiAddictionCallback::Handle);
        Platform::PlatformSdk::Get().AntiAddiction = mAnti;
        Qel::MainContainer::Instance().RegisterInstance<Qel::IPlatformAccount>(
            std::make_shared<Platform::PlatformAccount>());
    }
    void TearDown() override {
        Platform::PlatformSdk::Get().AntiAddiction.reset();
        HomeTestScene::TearDown();
    }
    std::shared_ptr<Platform::DesktopAntiAddiction> mAnti;
};

TEST_F(HomePlatformTest, DesktopAntiAddictionLetsTheLoggedInPlayerInAndLogoutReachesIt) {
    auto user = LogInNewPlayer();
    ASSERT_NE(user, nullptr);
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILoginSuc);
    EXPECT_EQ(mAnti->UserIdentifier(), std::to_string(user->uid));
    ASSERT_TRUE(StepUntil([] { return Qel::GlobalGameData::TempData()->NovelInfo != nullptr; }));
    EXPECT_TRUE(mAnti->Entered());
    EXPECT_NE(Qel::GlobalGameData::UserData(), nullptr);

    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILogout);
    Step();
    EXPECT_FALSE(mAnti->Entered());
    EXPECT_EQ(mAnti->UserIdentifier(), "");
}

}  // namespace
}  // namespace QelTest
