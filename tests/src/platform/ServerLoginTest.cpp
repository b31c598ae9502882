// The login flows against the real game server on 127.0.0.1 (SQLite in the test's folder,
// development login on): registering and logging in on the account panel, a wrong
// password, the channel login through the development login, and a forged token refused.
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "server/GameServer.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/net/Api.h"
#include "src/net/InstallNetService.h"
#include "src/platform/desktop/UIDevLoginPanel.h"
#include "src/platform/login/PanelLogin.h"
#include "src/platform/login/UILoginPanel.h"
#include "src/platform/sdk/PlatformSdk.h"
#include "src/platform/startup/InitPCPlatform.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "tests/src/platform/ServerPlatformScene.h"

namespace {

using namespace Platform;
using Qel::EventUI;

// A TapTap login that always hands out the same token.
class FixedTokenLogin : public ITapLogin {
public:
    TapAccessToken token;  // what it hands out
    void Init(const std::string&, bool, bool) override {}
    // Answers inside the call, before returning, with a fresh copy: changing token later does not
    // alter what an earlier caller holds.
    void GetCurrentAccessToken(TokenAction done) override { done(std::make_shared<TapAccessToken>(token)); }
    void Login(TokenAction onSuccess, ErrorAction) override {
        onSuccess(std::make_shared<TapAccessToken>(token));
    }
    void FetchProfile(ProfileAction done) override {
        done(std::make_shared<TapProfile>(TapProfile{"forger"}));
    }
    void Logout() override {}
};

class ServerLoginTest : public QelTest::ServerPlatformScene {
protected:
    void SetUp() override { ServerPlatformScene::SetUp(); }
    void TearDown() override { ServerPlatformScene::TearDown(); }
    // Gives the new panel two frames before handing out its form. The result is null when the
    // panel did not open, so check it before use.
    PanelLogin* OpenLogin() {
        auto* panel = Qel::UIManager::Open<UILoginPanel>();
        Step(2);
        return panel ? panel->PanelLogin_ : nullptr;
    }
    bool LoggedIn() { return Qel::GlobalGameData::TempData()->IsLogin(); }
    // The startup component gets one frame before TapLogin is sent. A test that replaces
    // PlatformSdk's Login must do so before calling this.
    void StartChannelLogin() {
        Eng::Node::Create("PlatformStartup")->AddComponent<Common::Platform::InitPCPlatform>();
        Step();
        Qel::MsgCenter::Instance().SendMsg(EventUI::TapLogin);
    }
};

TEST_F(ServerLoginTest, RegisterThenLogInOnTheAccountPanel) {
    auto* form = OpenLogin();
    ASSERT_NE(form, nullptr);
    // Both inputs contain a space. The name reads back without it, and the password is later found
    // in the credential store as "pass-word1".
    form->IFName->SetText("night owl");
    form->IFPass->SetText("pass-word 1");
    EXPECT_EQ(form->IFName->GetText(), "nightowl");
    ASSERT_TRUE(Tap(form->BtnRegister->node()));
    ASSERT_TRUE(RunUntil([&] { return ToastText() == "注册成功，请登录"; })) << ToastText();
    EXPECT_FALSE(LoggedIn());
    // Registering does not log the player in, so a second button press is needed; the wait is the
    // same 1.1 s the scene uses for the buttons' cool-down.
    RunFor(1.1f);
    ASSERT_TRUE(Tap(form->BtnLogin->node()));
    ASSERT_TRUE(RunUntil([&] { return Count(EventUI::UILoginSuc) == 1; })) << ToastText();
    ASSERT_TRUE(LoggedIn());
    const auto user = Qel::GlobalGameData::TempData()->UserInfo;
    EXPECT_EQ(user->username, "nightowl");
    EXPECT_FALSE(user->token.empty());
    EXPECT_EQ(analytics->profileId, std::to_string(user->uid));
    // The secret is filed under the name as the field filtered it, not as it was typed.
    EXPECT_EQ(credentials->secrets["nightowl"], "pass-word1");
    EXPECT_FALSE(Qel::UIManager::IsOpen(UILoginPanel::Name));
}

TEST_F(ServerLoginTest, AWrongPasswordShowsTheServersRefusal) {
    auto* form = OpenLogin();
    // Calls the form's requests directly, so neither the buttons nor their cool-down play a part.
    form->ReqRegister("ann", "right-pass");
    ASSERT_TRUE(RunUntil([&] { return ToastText() == "注册成功，请登录"; })) << ToastText();
    form->ReqLogin("ann", "wrong-pass");
    // rfind with position 0 is a "starts with" test. The next check asks for more text after the
    // prefix, so a bare prefix would fail.
    ASSERT_TRUE(RunUntil([&] { return ToastText().rfind("登录失败：", 0) == 0; })) << ToastText();
    EXPECT_GT(ToastText().size(), std::string("登录失败：").size()) << "with the server's message";
    EXPECT_FALSE(LoggedIn());
    // A refused login must not leave the mask panel open over the form.
    EXPECT_FALSE(Qel::UIManager::IsOpen("UIMaskPanel"));
}

TEST_F(ServerLoginTest, TheChannelLoginSignsInThroughTheDevelopmentLogin) {
    StartChannelLogin();
    auto* dev = Qel::UIManager::GetPanel<UIDevLoginPanel>();
    ASSERT_NE(dev, nullptr);
    Step();
    dev->IFName->SetText("Lantern");
    ASSERT_TRUE(Tap(dev->BtnLogin->node()));
    ASSERT_TRUE(RunUntil([&] { return Count(EventUI::UILoginSuc) == 1; })) << ToastText();
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(ToastText(), "登录成功");
    const int uid = Qel::GlobalGameData::TempData()->UserInfo->uid;

    // The next run finds the player still signed in: no dialog, the same account.
    Qel::GlobalGameData::TempData()->UserInfo = nullptr;
    // Only the game's own login record was dropped; the channel's sign-in remains. The dialog
    // check follows without a frame in between, so it sees what the message itself opened.
    Qel::MsgCenter::Instance().SendMsg(EventUI::TapLogin);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIDevLoginPanel::Name));
    // The counter runs on from the first login, hence 2 and not 1.
    ASSERT_TRUE(RunUntil([&] { return Count(EventUI::UILoginSuc) == 2; }));
    EXPECT_EQ(Qel::GlobalGameData::TempData()->UserInfo->uid, uid);
}

TEST_F(ServerLoginTest, AForgedTokenIsRefusedWithTheRetryPopup) {
    auto forged = std::make_shared<FixedTokenLogin>();
    forged->token = {"0123456789abcdef0123456789abcdef", std::string(64, 'a')};
    // Replaces the channel login for this test; TearDown puts PlatformSdk back to its empty state.
    PlatformSdk::Get().Login = forged;
    StartChannelLogin();
    // Waits up to 10 s of game time instead of the usual 5 for the popup.
    ASSERT_TRUE(RunUntil([&] { return Qel::UIManager::GetPanel<Qel::UIPopupCommon>() != nullptr; }, 10));
    auto* popup = Qel::UIManager::GetPanel<Qel::UIPopupCommon>();
    // Yields 0 only when the text begins with the prefix; a missing prefix gives npos and fails.
    EXPECT_EQ(TextOf(popup->node(), "TvContent").rfind("登录验证失败：", 0), 0u)
        << "the server's refusal: " << TextOf(popup->node(), "TvContent");
    EXPECT_EQ(TextOf(popup->node(), "BtnSure/Label"), "重试");
    EXPECT_FALSE(LoggedIn());
}

}  // namespace
