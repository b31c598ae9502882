// Login: the account form (prefill, blanks removed as typed, the mask, toasts, what a
// login remembers and where), and the channel login over the desktop's development
// login (token, cancel, the server's failure popup with retry and quit). The transport is
// the core tests' request recorder: each test answers the requests it expects.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Platform.h"
#include "engine/io/DevLoginToken.h"
#include "engine/io/KeyValueStore.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/ServiceCalls.h"
#include "src/core/UIManager.h"
#include "src/core/shell/UILoadingPanel.h"
#include "src/data/AesEncryptUtil.h"
#include "src/net/Api.h"
#include "src/platform/desktop/DesktopTapLogin.h"
#include "src/platform/desktop/SecretServiceStore.h"
#include "src/platform/desktop/UIDevLoginPanel.h"
#include "src/platform/login/PanelLogin.h"
#include "src/platform/login/UILoginPanel.h"
#include "src/platform/sdk/PlatformSdk.h"
#include "src/platform/startup/InitPCPlatform.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "tests/src/core/FakeNetworkService.h"
#include "tests/src/platform/PlatformTestScene.h"

namespace {

using namespace Platform;
using Qel::EventUI;

// The server's reply that tests pass to ActionSuc. Several checks depend on its values: uid 77 in
// the reports and the analytics profile, "Ann" as the nickname and "ann" as the account, so a
// change here has to be carried into them.
const char* USER_ANSWER =
    R"({"code":1,"msg":"","data":{"uid":77,"token":"s","username":"ann","nickname":"Ann"}})";

// The tests play the server by hand: the code under test puts a request into net->requests, the
// test inspects it and then calls ActionSuc or Fail on it. Until one of these is called the login
// stays pending, which is how the mask and the overlay can be checked halfway.
class LoginTest : public QelTest::PlatformTestScene {
protected:
    void SetUp() override { PlatformTestScene::SetUp(); }
    // Call this before the action whose request is to be seen. The same object is kept in net and
    // registered in the container, so what the code under test sends can be read from
    // net->requests.
    void UseNetwork() {
        net = std::make_shared<QelTest::FakeNetworkService>();
        Qel::MainContainer::Instance().RegisterInstance<Qel::INetworkService>(net);
    }
    // The form is prefilled while it opens, so a remembered name, a stored password or a change to
    // the credentials has to be in place before this call. The result is null when the panel did
    // not open.
    PanelLogin* OpenLogin() {
        // Buttons take their first click once their cool-down has passed since the start.
        RunFor(1.1f);
        auto* panel = Qel::UIManager::Open<UILoginPanel>();
        Step(2);  // the blurred copy arrives
        return panel ? panel->PanelLogin_ : nullptr;
    }
    // A missing key gives "<absent>" and not an empty string, so a field that was left out can be
    // told from one sent empty.
    std::string Field(const std::shared_ptr<Qel::MsgNetHttp>& m, const char* key) {
        const std::string* v = m->GetBussionInfo(key);
        return v ? *v : "<absent>";
    }
    bool MaskOpen() { return Qel::UIManager::IsOpen("UIMaskPanel"); }
    // Shown means that the panel exists and sits at anchored position 0,0. A panel that exists but
    // stands elsewhere counts as hidden, so a null check alone would not do.
    bool OverlayShown() {
        auto* o = Qel::UILoadingPanel::Current();
        return o && o->node()->Transform().AnchoredPosition() == Eng::Vec2{0, 0};
    }
    std::string OverlayText() {
        auto* o = Qel::UILoadingPanel::Current();
        return o && o->mTvText ? o->mTvText->GetText() : "";
    }
    // Adds the desktop start-up, which brings the listener for EventUI::TapLogin, and runs a frame
    // so that it can start. Call it before sending TapLogin, since a message sent earlier would
    // find no script to receive it.
    void StartChannelLoginScript() {
        RunFor(1.1f);  // past the buttons' first cool-down
        Eng::Node::Create("PlatformStartup")->AddComponent<Common::Platform::InitPCPlatform>();
        Step();
    }

    // Null until UseNetwork is called; a test that leaves it out runs without a registered network
    // service.
    std::shared_ptr<QelTest::FakeNetworkService> net;
    // The attribution reports logged (no attribution service is configured in tests).
    bool Reported(const std::string& action, int uid) {
        // The closing "&" ends each value, so uid 7 would look for "userid=7&" and not be
        // satisfied by a report holding "userid=77&".
        return Logged("report not sent: action=" + action + "&") &&
               Logged("userid=" + std::to_string(uid) + "&");
    }
};

TEST_F(LoginTest, BlanksAreRemovedAsTyped) {
    auto* form = OpenLogin();
    ASSERT_NE(form, nullptr);
    // Three kinds of blank are mixed in: a plain space, the full-width space U+3000 that Chinese
    // input methods type, and a tab. What is left of "an n", U+3000, "a" and the tab is "anna".
    form->IFName->SetText("an n\u3000a\t");
    EXPECT_EQ(form->IFName->GetText(), "anna");
    form->IFPass->SetText(" p w ");
    EXPECT_EQ(form->IFPass->GetText(), "pw");
}

TEST_F(LoginTest, TheRememberedNameAndThePasswordFromTheProtectedStorageArePrefilled) {
    // The record is saved with an empty password, so the "secret1" expected below can have come
    // only from the credentials.
    Qel::SPUtils::GetCommonInfo()->SetUserData("ann", "").Save();
    credentials->secrets["ann"] = "secret1";
    auto* form = OpenLogin();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->IFName->GetText(), "ann");
    EXPECT_EQ(form->IFPass->GetText(), "secret1");
}

TEST_F(LoginTest, AnOlderRecordsPasswordIsStillPrefilled) {
    // With the protected storage switched off, the record is the one place left that holds "old".
    credentials->available = false;
    Qel::SPUtils::GetCommonInfo()->SetUserData("bob", "old").Save();
    auto* form = OpenLogin();
    EXPECT_EQ(form->IFPass->GetText(), "old");
}

TEST_F(LoginTest, RegisteringWithAnEmptyFieldSaysSoAndSendsNothing) {
    UseNetwork();
    auto* form = OpenLogin();
    // The name is filled in and the password is not, so the toast must be the one about the
    // password. The second half turns this round with an empty name and the password "pw".
    form->IFName->SetText("ann");
    ASSERT_TRUE(Tap(form->BtnRegister->node()));
    Step();
    EXPECT_EQ(ToastText(), "请输入密码");
    form->IFName->SetText("");
    // Called directly, the check runs without the button, so the cool-down started by the tap
    // above plays no part.
    form->ReqRegister("", "pw");
    Step();
    EXPECT_EQ(ToastText(), "请输入用户名");
    EXPECT_TRUE(net->requests.empty());
}

TEST_F(LoginTest, RegistrationAnswers) {
    UseNetwork();
    auto* form = OpenLogin();
    form->ReqRegister("ann", "pw");
    ASSERT_EQ(net->requests.size(), 1u);
    EXPECT_EQ(net->requests[0]->Cmd, Qel::Api::UserRegister);
    EXPECT_FALSE(MaskOpen()) << "registration shows no mask";
    net->requests[0]->ActionSuc(USER_ANSWER);
    Step();
    EXPECT_EQ(ToastText(), "注册成功，请登录");
    EXPECT_TRUE(Reported("reg", 77));
    EXPECT_FALSE(Qel::GlobalGameData::TempData()->IsLogin()) << "registering does not log in";
    // The recorder appends, so this second attempt is requests[1]. Its toast is the fixed prefix
    // followed by the server's message; the code 5 does not appear in it.
    form->ReqRegister("ann", "pw");
    net->requests[1]->Fail(5, "已存在");
    Step();
    EXPECT_EQ(ToastText(), "注册失败：已存在");
}

TEST_F(LoginTest, LoginSendsTheEncryptedPasswordUnderTheMaskAndRemembersOnlyTheName) {
    UseNetwork();
    auto* form = OpenLogin();
    form->IFName->SetText("ann");
    form->IFPass->SetText("pw1");
    ASSERT_TRUE(Tap(form->BtnLogin->node()));
    ASSERT_EQ(net->requests.size(), 1u);
    // A copy of the shared pointer is kept because the same request is answered further down,
    // after the checks on the mask.
    auto req = net->requests[0];
    EXPECT_EQ(req->Cmd, Qel::Api::UserLogin);
    EXPECT_EQ(Field(req, "username"), "ann");
    // The field is decrypted and not compared with a fixed cipher text: a successful decryption
    // with LoginKey shows that it was sent encrypted, and the result that it was the typed
    // password.
    auto pwd = AesEncryptUtil::Decrypt(Field(req, "pwd"), AesEncryptUtil::LoginKey);
    ASSERT_TRUE(pwd.ok());
    EXPECT_EQ(pwd.value(), "pw1");
    Step();
    EXPECT_TRUE(MaskOpen());

    // The mask takes every tap; a click from code within the cool-down sends nothing either.
    EXPECT_FALSE(Tap(form->BtnLogin->node()));
    // Press does not go through the pointer, so the mask cannot stop it. The count staying at 1
    // therefore shows that the button itself refuses the second click.
    form->BtnLogin->Press();
    EXPECT_EQ(net->requests.size(), 1u);

    req->ActionSuc(USER_ANSWER);
    Step(2);
    EXPECT_FALSE(MaskOpen());
    EXPECT_EQ(ToastText(), "登录成功");
    EXPECT_TRUE(Reported("login", 77));
    EXPECT_EQ(analytics->profileId, "77");
    EXPECT_EQ(analytics->profileName, "Ann");
    ASSERT_TRUE(Qel::GlobalGameData::TempData()->IsLogin());
    EXPECT_EQ(Qel::GlobalGameData::TempData()->UserInfo->nickname, "Ann");
    // One message for one login; a second one would make the listeners handle the same login
    // twice.
    EXPECT_EQ(Count(EventUI::UILoginSuc), 1);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UILoginPanel::Name));
    // Drops the record held in memory, so that the checks below see what was really saved.
    Qel::SPUtils::ResetCache();
    EXPECT_EQ(Qel::SPUtils::GetCommonInfo()->account, "ann");
    EXPECT_EQ(Qel::SPUtils::GetCommonInfo()->pass, "") << "no password in the record";
    EXPECT_EQ(credentials->secrets["ann"], "pw1");
}

TEST_F(LoginTest, WithoutProtectedStorageThePasswordIsNotRememberedAnywhere) {
    UseNetwork();
    credentials->available = false;
    // The record starts with a password in it, so the empty one expected after the login shows
    // that the old value was overwritten and not just that the new one was left out.
    Qel::SPUtils::GetCommonInfo()->SetUserData("ann", "older").Save();
    auto* form = OpenLogin();
    form->ReqLogin("ann", "pw1");
    net->requests[0]->ActionSuc(USER_ANSWER);
    Step();
    Qel::SPUtils::ResetCache();
    EXPECT_EQ(Qel::SPUtils::GetCommonInfo()->account, "ann");
    EXPECT_EQ(Qel::SPUtils::GetCommonInfo()->pass, "") << "the older copy is dropped too";
    EXPECT_TRUE(credentials->secrets.empty());
    EXPECT_TRUE(Logged("the password is not remembered"));
}

TEST_F(LoginTest, ALoginFailureToastsTheServersMessageAndLiftsTheMask) {
    UseNetwork();
    auto* form = OpenLogin();
    // ReqLogin is called directly because the subject is the answer, not the form's fields or its
    // button.
    form->ReqLogin("ann", "bad");
    net->requests[0]->Fail(0, "密码错误");
    Step(2);
    EXPECT_FALSE(MaskOpen());
    EXPECT_EQ(ToastText(), "登录失败：密码错误");
    // The form stays open after a failure so that the player can correct the entry, and no
    // UILoginSuc goes out that would carry the game on without a user.
    EXPECT_TRUE(Qel::UIManager::IsOpen(UILoginPanel::Name));
    EXPECT_EQ(Count(EventUI::UILoginSuc), 0);
}

TEST_F(LoginTest, WithoutANetworkServiceTheLoginFailsClearly) {
    // UseNetwork is left out on purpose. The missing service has to end in the same way as a
    // refusal by the server: the same toast prefix, here with NO_NETWORK as the message, and the
    // mask lifted, since otherwise the form could not be used again.
    auto* form = OpenLogin();
    form->ReqLogin("ann", "pw");
    Step(2);
    EXPECT_FALSE(MaskOpen());
    EXPECT_EQ(ToastText(), std::string("登录失败：") + Qel::ServiceCalls::NO_NETWORK);
}

TEST_F(LoginTest, ChannelLoginSignsInThroughTheDevelopmentLoginAndSendsOtherLogin) {
    // Further down the test needs a signed token, so it is skipped in a build that makes none.
    if (!Eng::DevLoginToken::Enabled()) GTEST_SKIP() << "this build signs no development tokens";
    UseNetwork();
    StartChannelLoginScript();
    // The log lines, the overlay and the dialog are checked without a frame in between, so SendMsg
    // has to have done all of this by the time it returns.
    Qel::MsgCenter::Instance().SendMsg(EventUI::TapLogin);
    EXPECT_TRUE(Logged("收到Tap登录消息"));
    EXPECT_TRUE(Logged("Taptap初始化未登录"));
    EXPECT_TRUE(OverlayShown());
    EXPECT_EQ(OverlayText(), "TapTap登录中...");
    auto* dev = Qel::UIManager::GetPanel<UIDevLoginPanel>();
    ASSERT_NE(dev, nullptr);
    Step();
    dev->IFName->SetText("Night Owl");
    ASSERT_TRUE(Tap(dev->BtnLogin->node()));
    ASSERT_EQ(net->requests.size(), 1u);
    auto req = net->requests[0];
    EXPECT_EQ(req->Cmd, Qel::Api::OtherLogin);
    EXPECT_EQ(req->RetryNum, 3);
    ASSERT_TRUE(req->BusinessInfo.has_value());
    // The keys are gathered in the order in which the request holds them. Comparing the whole list
    // checks names, order and number together, so an extra or a moved field fails the test as
    // well.
    std::vector<std::string> keys;
    for (const auto& [k, v] : *req->BusinessInfo) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "openid", "access_token", "username", "nickname"}));
    EXPECT_EQ(Field(req, "type"), "106");
    EXPECT_EQ(Field(req, "username"), "Night Owl");
    EXPECT_EQ(Field(req, "nickname"), "Night Owl");
    // The openid field carries the token's kid and access_token its macKey. Check puts both
    // together with the name, so all three have to belong to the same token.
    EXPECT_TRUE(Eng::DevLoginToken::Check(Field(req, "openid"), "Night Owl", Field(req, "access_token")))
        << "the server accepts the token under --dev-login";
    EXPECT_TRUE(Logged("TapTap 登录成功 accessToken: "));
    EXPECT_FALSE(Logged(Field(req, "access_token"))) << "the MAC key is never logged";
    // The overlay has to outlast the dialog: the channel has answered, but the game's own server
    // has not, and the login is not complete before that.
    EXPECT_TRUE(OverlayShown());
    req->ActionSuc(USER_ANSWER);
    Step();
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(ToastText(), "登录成功");
    EXPECT_EQ(Count(EventUI::UILoginSuc), 1);
    EXPECT_EQ(Qel::GlobalGameData::TempData()->UserInfo->uid, 77);
}

TEST_F(LoginTest, ASignedInPlayerLogsInWithoutAnyDialog) {
    if (!Eng::DevLoginToken::Enabled()) GTEST_SKIP() << "this build signs no development tokens";
    UseNetwork();
    auto login = std::static_pointer_cast<DesktopTapLogin>(PlatformSdk::Get().Login);
    // Signing in comes before the start-up script is added, so the script finds a token already
    // there when it asks the SDK.
    auto token = login->SignIn("ann");
    ASSERT_NE(token, nullptr);
    StartChannelLoginScript();
    Qel::MsgCenter::Instance().SendMsg(EventUI::TapLogin);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIDevLoginPanel::Name));
    EXPECT_TRUE(Logged("TapTap 初始化已登录成功 accessToken: "));
    EXPECT_TRUE(Logged("TapTap 初始化获取用户信息成功: {\"name\":\"ann\"}"));
    // No frame passes after the message, so the request must be out by the time SendMsg returns.
    // Its fields are compared with the token from SignIn, which shows that this token was used and
    // no new one was made.
    ASSERT_EQ(net->requests.size(), 1u);
    EXPECT_EQ(Field(net->requests[0], "openid"), token->kid);
    EXPECT_EQ(Field(net->requests[0], "access_token"), token->macKey);
}

TEST_F(LoginTest, CancellingTheChannelLoginOnlyLogs) {
    // There is no skip here as in the other channel tests, because cancelling needs no signed
    // token.
    UseNetwork();
    StartChannelLoginScript();
    Qel::MsgCenter::Instance().SendMsg(EventUI::TapLogin);
    auto* dev = Qel::UIManager::GetPanel<UIDevLoginPanel>();
    ASSERT_NE(dev, nullptr);
    Step();
    ASSERT_TRUE(Tap(dev->BtnCancel->node()));
    Step();
    EXPECT_TRUE(Logged("encounter exception:80002"));
    EXPECT_TRUE(Logged("登录取消"));
    EXPECT_FALSE(OverlayShown());
    // The cancellation reaches the log alone: the player chose it, so there is no toast, no popup
    // to answer and no request to the server.
    EXPECT_EQ(ToastText(), "");
    EXPECT_TRUE(net->requests.empty());
}

TEST_F(LoginTest, AServerFailureAfterTheChannelLoginOffersRetryAndQuit) {
    UseNetwork();
    auto login = std::static_pointer_cast<DesktopTapLogin>(PlatformSdk::Get().Login);
    // SignIn serves two ends: it makes the channel step pass without a dialog, and its null result
    // tells that the build signs no tokens.
    if (!login->SignIn("ann")) GTEST_SKIP() << "this build signs no development tokens";
    StartChannelLoginScript();
    Qel::MsgCenter::Instance().SendMsg(EventUI::TapLogin);
    ASSERT_EQ(net->requests.size(), 1u);
    net->requests[0]->Fail(0, "服务器维护中");
    Step();
    EXPECT_FALSE(OverlayShown());
    auto* popup = Qel::UIManager::GetPanel<Qel::UIPopupCommon>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(TextOf(popup->node(), "TvContent"), "服务器维护中");
    EXPECT_EQ(TextOf(popup->node(), "BtnCancle/Label"), "退出");
    EXPECT_EQ(TextOf(popup->node(), "BtnSure/Label"), "重试");
    // A tap beside the popup must not close it; the player would be left with neither a login nor
    // a way to start one.
    EXPECT_FALSE(popup->mData().ClickEmptyCanHide);
    ASSERT_TRUE(Tap(popup->BtnSure->node()));
    EXPECT_EQ(net->requests.size(), 2u) << "retry starts again";
    // The one line comes from the first SendMsg. The retry enters the login behind the message
    // handler, so the count stays at 1 while the number of requests goes to 2.
    EXPECT_EQ(CountLogged("收到Tap登录消息"), 1) << "without the log line";
    EXPECT_TRUE(OverlayShown());
    net->requests[1]->Fail(0, "服务器维护中");
    Step(2);
    // The popup is looked up again, since the pointer from the first failure may no longer name a
    // live panel after the retry.
    popup = Qel::UIManager::GetPanel<Qel::UIPopupCommon>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(Tap(popup->BtnCancle->node()));
    EXPECT_TRUE(Eng::Platform::Get()->QuitRequested());
}

TEST_F(LoginTest, TheDevelopmentLoginIsRememberedUntilLogout) {
    auto login = std::static_pointer_cast<DesktopTapLogin>(PlatformSdk::Get().Login);
    if (!login->SignIn("ann")) GTEST_SKIP() << "this build signs no development tokens";
    std::shared_ptr<TapAccessToken> token;
    // The callback writes into a local by reference and the result is read on the next line, so
    // the desktop login has to answer before the call returns.
    login->GetCurrentAccessToken([&](auto t) { token = t; });
    ASSERT_NE(token, nullptr);
    EXPECT_TRUE(Eng::DevLoginToken::Check(token->kid, "ann", token->macKey));
    // Nothing secret is stored: the key-value store holds neither the MAC key nor the name in the clear.
    const std::string stored = Eng::KeyValueStore::Instance().GetString(DesktopTapLogin::STORE_KEY);
    EXPECT_EQ(stored.find(token->macKey), std::string::npos);
    login->Logout();
    // The variable still holds the token from before the logout. It turns null only if the
    // callback runs again and delivers null, so a callback that stayed away would be noticed.
    login->GetCurrentAccessToken([&](auto t) { token = t; });
    EXPECT_EQ(token, nullptr);
    std::shared_ptr<TapProfile> profile;
    login->FetchProfile([&](auto p) { profile = p; });
    EXPECT_EQ(profile, nullptr);
}

}  // namespace

namespace {

// Without a session bus there is no protected storage: nothing is kept, nothing is found.
TEST(SecretServiceStoreTest, WithoutASessionBusNothingIsKept) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied before unsetenv, because the pointer from getenv need not stay valid
    // once the environment changes. After that the pointer serves only to tell whether the
    // variable was set.
    const std::string saved = bus ? bus : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Created after the variable is gone, so it finds no bus whether it looks for one now or at
    // its first use.
    Platform::SecretServiceStore store;
    EXPECT_FALSE(store.Available());
    EXPECT_FALSE(store.Store("ann", "pw"));
    EXPECT_EQ(store.Lookup("ann"), std::nullopt);
    // The variable is put back for the tests that follow, and stays unset if it was unset before.
    // The checks above are EXPECT and not ASSERT, so a failed one does not leave the function
    // before this line.
    if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
