// The home screen against the real game server: the login gate, loading the player's data
// with its retry popups, read again following the novel info, the departure and the start
// of reading, a failed start, and the figure and music coming back after reading.
#include <gtest/gtest.h>

#include <any>
#include <fstream>

#include "engine/core/Platform.h"
#include "engine/media/Audio.h"
#include "engine/scene/Node.h"
#include "engine/ui/selectables/Button.h"
#include "server/http/HttpServer.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/IPlatformAccount.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/core/panels/UIHomeTargetsData.h"
#include "src/core/panels/UIReadPanelData.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/InnerSettingInfo.h"
#include "src/net/Api.h"
#include "src/res/media/QelAudio.h"
#include "src/ui/home/UIHomePanel.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "tests/src/ui/HomeTestScene.h"

namespace QelTest {
namespace {

using Qel::Api;
using Qel::UIHomePanel;

// Drives the home panel with messages and simulated taps, then checks what is visible, which
// requests went out and which screens opened. The usual path is a logged-in player, an open home
// panel, UILoginSuc, and frames stepped until NovelInfo is filled; the server's answers arrive
// while frames are stepped. Requests are read back from the recording service mNet, and the
// screens opened by name leave their data in the static StandInPanel::opened. That list,
// GlobalGameData and Api::ServerAddr are shared state, so a test that loops over cases has to
// clear or restore what it changed.
class HomePanelTest : public HomeTestScene {
protected:
    Qel::UIPopupCommon* Popup() { return Qel::UIManager::GetPanel<Qel::UIPopupCommon>(); }
    // Gives an empty string when no popup is open, so it can be polled in StepUntil before the
    // popup exists.
    std::string PopupText() { return Popup() ? TextOf(Popup()->node(), "TvContent") : ""; }
    int Opened(const char* name) { return static_cast<int>(StandInPanel::opened[name].size()); }
    // The newest data handed to the reading screen. It is null while that screen has not been
    // opened, so the tests poll it to learn when the departure is over.
    std::shared_ptr<Qel::UIReadPanelData> LastRead() {
        auto& list = StandInPanel::opened["UIReadPanel"];
        return list.empty() ? nullptr : std::dynamic_pointer_cast<Qel::UIReadPanelData>(list.back());
    }
    // Looks at the whole parent chain: a button that is active itself but sits under a hidden
    // parent counts as not shown. A null button gives false.
    static bool Shown(Eng::Button* b) { return b && b->node()->ActiveInHierarchy(); }
};

// Collects the text payloads of the messages it is registered for. Messages of another type, or
// with data that is not a string, are ignored.
class AchievementWatch final : public Qel::IMsgReceiver {
public:
    std::vector<std::string> keys;  // the achievement keys sent
    void ProcessMsg(int, Qel::MsgBase& msg) override {
        if (auto* ui = dynamic_cast<Qel::UIMsg*>(&msg))
            if (const auto* key = ui->DataAs<std::string>()) keys.push_back(*key);
    }
};

TEST_F(HomePanelTest, LoginGateStartsTheLoginOneFrameLaterOnlyWhenNobodyIsLoggedIn) {
    for (bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "logged out");
        // The counts below are per round. Without this, the login panel opened in the logged-out
        // round would still be counted in the logged-in round, which expects 0.
        StandInPanel::opened.clear();
        Qel::GlobalGameData::TempData()->UserInfo = nullptr;
        if (loggedIn) {
            ASSERT_NE(LogInNewPlayer(), nullptr);
        }
        // Opened directly instead of through OpenHome, which steps a frame: the check that no
        // login has started yet needs the frame of opening itself.
        auto* home = Qel::UIManager::Open<UIHomePanel>();
        ASSERT_NE(home, nullptr);
        EXPECT_TRUE(Shown(home->mBtnLogin));
        EXPECT_FALSE(home->PanelBtn->ActiveSelf());
        EXPECT_FALSE(home->mBtnReStart->node()->ActiveSelf());
        EXPECT_EQ(Opened("UILoginPanel"), 0);  // not in the same frame
        Step(2);
        EXPECT_EQ(Opened("UILoginPanel"), loggedIn ? 0 : 1);
        // Expected in both rounds, so this line does not tell them apart; the count of opened
        // login panels does.
        EXPECT_TRUE(Logged("打开登录界面：Account"));
        Qel::UIManager::Close(home);
        Step(2);
    }
}

// The platform layer as the home screen sees it, counting what it was asked.
class CountingAccount final : public Qel::IPlatformAccount {
public:
    int channelLogins = 0, logouts = 0;
    // Each entry is the user id as text and the isTap flag, in the order the checks were started.
    std::vector<std::pair<std::string, bool>> checks;  // anti-addiction checks started
    void StartChannelLogin() override { ++channelLogins; }
    void StartAntiAddiction(const std::string& user, bool isTap) override {
        checks.emplace_back(user, isTap);
    }
    void Logout() override { ++logouts; }
};

TEST_F(HomePanelTest, ChannelLoginGoesThroughThePlatformAndLogoutAndShowLoginReturnToTheGate) {
    auto account = std::make_shared<CountingAccount>();
    // Registered before the panel opens, so the gate already finds this account when it starts the
    // login a frame later.
    Qel::MainContainer::Instance().RegisterInstance<Qel::IPlatformAccount>(account);
    // LoginMode is global; SetUp puts it back to Account for the next test.
    Qel::Constant::LoginMode = static_cast<int>(Qel::eLoginMode::Chl);
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    Step();
    EXPECT_EQ(account->channelLogins, 1);
    EXPECT_EQ(Opened("UILoginPanel"), 0);
    EXPECT_TRUE(Logged("打开登录界面：Chl"));

    // The platform logged the player in: the anti-addiction check starts for the uid and
    // its answer (UIAntiSuc) loads the data.
    auto user = LogInNewPlayer();
    ASSERT_NE(user, nullptr);
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILoginSuc);
    ASSERT_EQ(account->checks.size(), 1u);
    EXPECT_EQ(account->checks[0], std::make_pair(std::to_string(user->uid), true));
    EXPECT_TRUE(Logged("开始检查防沉迷"));
    // With this account UILoginSuc only starts the check, and no player data is requested until
    // UIAntiSuc. In the tests that register no account of their own, UILoginSuc alone leads to the
    // load.
    EXPECT_EQ(mNet->Of(Api::CMD_USER_DATA).size(), 0u);
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UIAntiSuc);
    EXPECT_NE(Qel::UIManager::GetPanel("UIMaskPanel"), nullptr);  // the mask covers the load
    ASSERT_TRUE(StepUntil([] { return Qel::GlobalGameData::TempData()->NovelInfo != nullptr; }));
    Step();
    EXPECT_EQ(Qel::UIManager::GetPanel("UIMaskPanel"), nullptr);

    // Logging out leaves the gate without starting a new login.
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILogout);
    Step(2);
    EXPECT_EQ(account->logouts, 1);
    EXPECT_TRUE(Shown(home->mBtnLogin));
    EXPECT_FALSE(home->PanelBtn->ActiveSelf());
    // Still the one login from opening the screen. Coming back to the gate must not start another,
    // or a player who logs out would be taken straight into a new login.
    EXPECT_EQ(account->channelLogins, 1);
    // Asked to show the login: the user is forgotten, the gate waits for a tap.
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILoginSuc);
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UIShowLogin);
    Step(2);
    EXPECT_EQ(Qel::GlobalGameData::TempData()->UserInfo, nullptr);
    EXPECT_TRUE(Shown(home->mBtnLogin));
    EXPECT_EQ(account->channelLogins, 1);
    ASSERT_TRUE(Tap(home->mBtnLogin->node()));
    Step(2);
    EXPECT_EQ(account->channelLogins, 2);
}

TEST_F(HomePanelTest, UnreadableStoryDataShowsTheOnlyWayOutAndBuildsNothing) {
    // Replaces the package SetUp copied with one that decrypts properly but holds cut-off JSON, so
    // it is the parsing that fails. The stream is a temporary, so the file is closed before the
    // panel opens.
    std::ofstream(mData / "CS/FilesCache/read_1.dat", std::ios::trunc)
        << AesEncryptUtil::Encrypt("{\"chapters\":[", AesEncryptUtil::Key);
    auto* home = Qel::UIManager::Open<UIHomePanel>();
    ASSERT_NE(home, nullptr);
    Step(2);
    EXPECT_TRUE(home->InitFailed());
    // Initialisation stopped before this button was bound. The panel's other controls are
    // therefore not touched in this test.
    EXPECT_EQ(home->mBtnLogin, nullptr);
    EXPECT_EQ(Opened("UILoginPanel"), 0);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(PopupText(), UIHomePanel::INIT_FAIL);
    EXPECT_FALSE(Popup()->BtnCancle->node()->ActiveSelf());
    TapScreen(Eng::Vec2{20, 20});  // outside does not close it
    Step(2);
    ASSERT_NE(Popup(), nullptr);
    // The popup alone does not quit; only its one button does, as the next tap shows.
    EXPECT_FALSE(Eng::Platform::Get()->QuitRequested());
    ASSERT_TRUE(Tap(Popup()->BtnSure->node()));
    Step();
    EXPECT_TRUE(Eng::Platform::Get()->QuitRequested());
}

TEST_F(HomePanelTest, LoginLoadsThePlayerDataAndReadAgainFollowsIsReading) {
    AchievementWatch watch;
    // Registered before UILoginSuc is sent, because the achievement goes out while that message is
    // being handled.
    Qel::MsgCenter::Instance().RegisterMsg(&watch, Qel::EventUI::SteamUnlockAch);
    auto user = LogInNewPlayer();
    ASSERT_NE(user, nullptr);
    auto* home = OpenHome();
    ASSERT_NE(home, nullptr);
    // SendMsg runs its receivers before it returns. The checks below step no frame and so see the
    // screen while the data is still on its way.
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILoginSuc);
    // Waiting: the buttons already show; read again waits for the novel info.
    EXPECT_FALSE(Shown(home->mBtnLogin));
    EXPECT_TRUE(home->PanelBtn->ActiveSelf());
    EXPECT_FALSE(home->mBtnReStart->node()->ActiveSelf());
    // Compares the whole list, so a second achievement or the same one sent twice would fail too.
    EXPECT_EQ(watch.keys, std::vector<std::string>{"P3Player"});
    ASSERT_TRUE(StepUntil([] { return Qel::GlobalGameData::TempData()->NovelInfo != nullptr; }));
    ASSERT_NE(Qel::GlobalGameData::UserData(), nullptr);
    ASSERT_NE(Qel::GlobalGameData::UserData()->gamedata, nullptr);
    EXPECT_EQ(Qel::GlobalGameData::UserData()->gamedata->uid, user->uid);
    EXPECT_EQ(Qel::GlobalGameData::TempData()->NovelInfo->isreading, 0);
    EXPECT_FALSE(home->mBtnReStart->node()->ActiveSelf());
    EXPECT_EQ(mNet->Of(Api::CMD_USER_DATA).size(), 1u);

    // Once reading has started the server reports progress and read again appears.
    ASSERT_TRUE(CallServer(Api::StartRead));
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UIAntiSuc);
    // Waits for the value and not for a non-null NovelInfo, since the first load already filled it
    // and such a wait would end at once.
    ASSERT_TRUE(StepUntil([] { return Qel::GlobalGameData::TempData()->NovelInfo->isreading == 1; }));
    Step();
    EXPECT_TRUE(home->mBtnReStart->node()->ActiveSelf());
    // The watch is a local object registered by address, so it has to leave the message centre
    // before the test returns.
    Qel::MsgCenter::Instance().UnRegisterAll(&watch);
}

TEST_F(HomePanelTest, ContinueDepartsOnceWithinTwoSecondsAndOpensReadingWithoutBusinessFields) {
    auto* home = EnterHome();
    ASSERT_NE(home, nullptr);
    // Music has to be heard before the departure, or the later check that it stopped would prove
    // nothing.
    Qel::QelAudio::Instance().PlayMainBgm();
    ASSERT_TRUE(StepUntil([] { return Eng::Audio::IsMusicPlaying(); }));
    const Eng::Vec2 start = home->mIvVantro->Transform().AnchoredPosition();
    const float w = home->mIvVantro->Transform().Size().x;

    ASSERT_TRUE(Tap(home->mBtnStart->node()));
    RunFor(0.5f);
    ASSERT_TRUE(Tap(home->mBtnStart->node()));  // inside the cool-down: ignored
    ASSERT_TRUE(StepUntil([&] { return LastRead() != nullptr; }));
    // Leaves time for a second request or a second reading screen to turn up before both are
    // counted.
    RunFor(2.0f);
    ASSERT_EQ(mNet->Of(Api::StartRead).size(), 1u);
    // Continuing sends no business fields at all, and the server picks the place to go on from.
    // Reading again differs by its replay field.
    EXPECT_FALSE(mNet->Of(Api::StartRead)[0].business.has_value());
    EXPECT_EQ(Opened("UIReadPanel"), 1);
    EXPECT_TRUE(Qel::QelAudio::Instance().HasClip(UIHomePanel::LEAVE_SOUND));  // the departure's footsteps

    // The figure ended its departure to the right and larger; reading opens with the title card.
    const Eng::Vec3 at = home->mIvVantro->Transform().LocalPosition();
    // The figure ends one own width to the right: starting at x 100 with a width of 400, it would
    // have to stand within half a unit of 500.
    EXPECT_NEAR(at.x, start.x + w, 0.5f);
    EXPECT_NEAR(at.y, start.y - UIHomePanel::LEAVE_RISE, 0.5f);
    EXPECT_FLOAT_EQ(home->mIvVantro->Transform().LocalScale().x, UIHomePanel::LEAVE_SCALE);
    auto read = LastRead();
    ASSERT_NE(read->ReadInfo, nullptr);
    ASSERT_NE(read->ReadInfo->showinfo, nullptr);
    EXPECT_TRUE(read->ReadInfo->showinfo->ShowSplash);
    EXPECT_EQ(read->ReadInfo->showinfo->chapterid, 1101);
    EXPECT_FALSE(Eng::Audio::IsMusicPlaying());
    // The panel is hidden and not closed, so the pointer stays valid and the same panel can be
    // shown again below.
    EXPECT_FALSE(home->IsShown());

    // Reading ends: the home screen comes back with the figure home again and its music.
    Qel::UIManager::Show(home);
    Step();
    // Showing the panel is what puts the figure back; until then it stood at the end of its
    // departure.
    EXPECT_EQ(home->mIvVantro->Transform().AnchoredPosition(), start);
    EXPECT_FLOAT_EQ(home->mIvVantro->Transform().LocalScale().x, 1.0f);
    EXPECT_TRUE(StepUntil([] { return Eng::Audio::IsMusicPlaying(); }));
}

TEST_F(HomePanelTest, ReadAgainAsksFirstAndSendsReplayOne) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    ASSERT_TRUE(CallServer(Api::StartRead));  // progress to lose
    auto* home = OpenHome();
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILoginSuc);
    // The button appears only when the loaded NovelInfo reports progress, so this wait also covers
    // the data load.
    ASSERT_TRUE(StepUntil([&] { return home->mBtnReStart->node()->ActiveSelf(); }));
    Step(2);
    ASSERT_TRUE(Tap(home->mBtnReStart->node()));
    Step();
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(PopupText(), UIHomePanel::REPLAY_ASK);
    EXPECT_TRUE(Popup()->BtnCancle->node()->ActiveSelf());
    // The call that created the progress went through the recorder as well, so the check compares
    // with this count instead of expecting exactly one request.
    const size_t before = mNet->Of(Api::StartRead).size();
    ASSERT_TRUE(Tap(Popup()->BtnSure->node()));
    ASSERT_TRUE(StepUntil([&] { return LastRead() != nullptr; }));
    auto sent = mNet->Of(Api::StartRead);
    ASSERT_EQ(sent.size(), before + 1);
    ASSERT_TRUE(sent.back().business.has_value());
    // The whole field list is compared: replay=1 must be the only field sent.
    EXPECT_EQ(*sent.back().business, (Qel::MsgNetHttp::Fields{{"replay", "1"}}));
    EXPECT_EQ(LastRead()->ReadInfo->showinfo->conid, 0);  // from the beginning
}

TEST_F(HomePanelTest, FailedStartReadPutsTheFigureBackAtScaleTwoAndAHalfAndToastsTheMessage) {
    struct Case {
        const char* name;
        bool stopServer;    // the server is gone
        bool staleToken;    // the session is no longer the server's
        std::string toast;  // expected toast ("" = any non-empty)
    };
    for (const Case& c : {Case{"server stopped", true, false, ""},
                          Case{"expired session", false, true, "登录已失效，请重新登录"}}) {
        SCOPED_TRACE(c.name);
        // A toast left from the previous round would end the wait for the new one at once and be
        // compared with the wrong text.
        ASSERT_TRUE(StepUntil([&] { return ToastText().empty(); }));
        auto* home = EnterHome();
        ASSERT_NE(home, nullptr);
        const Eng::Vec2 start = home->mIvVantro->Transform().AnchoredPosition();
        // The fault is made only now, because EnterHome needs a working server and a valid session
        // to log in and load the data.
        if (c.stopServer) StopServer();
        // Only the client's copy of the token changes. The server keeps its own, so it refuses the
        // next request.
        if (c.staleToken) Qel::GlobalGameData::TempData()->UserInfo->token = std::string(64, '0');
        ASSERT_TRUE(Tap(home->mBtnStart->node()));
        // Up to 2400 frames, because the toast comes only once the request has ended in failure.
        ASSERT_TRUE(StepUntil([&] { return !ToastText().empty(); }, 60 * 40));
        if (!c.toast.empty()) {
            EXPECT_EQ(ToastText(), c.toast);
        }
        EXPECT_EQ(Opened("UIReadPanel"), 0);
        EXPECT_EQ(home->mIvVantro->Transform().AnchoredPosition(), start);
        // After a failed start only the position is restored; the scale stays at its departure
        // value. It returns to 1 when the panel is shown again, as the departure test checks.
        EXPECT_FLOAT_EQ(home->mIvVantro->Transform().LocalScale().x, UIHomePanel::LEAVE_SCALE);
        EXPECT_TRUE(home->IsShown());
        if (c.staleToken) {  // the server's refusal logs the player out: the gate is back
            EXPECT_EQ(Qel::GlobalGameData::TempData()->UserInfo, nullptr);
            EXPECT_TRUE(Shown(home->mBtnLogin));
            EXPECT_FALSE(home->PanelBtn->ActiveSelf());
        }
        Qel::UIManager::Close(home);
        Step(2);
        // The first case leaves no server, and the second needs one to log in. A server that is
        // still running is kept.
        if (!mServer) StartServer();
    }
}

TEST_F(HomePanelTest, StartReadAnswerWithoutShowinfoStillOpensReadingWithTheTitleCard) {
    // An answer the game server never gives: a fault server of the HTTP core sends it.
    Qel::Server::HttpServer fault;
    Qel::Server::HttpServerOptions o;
    o.ioThreads = 1;
    o.workerThreads = 1;
    o.handler = [](Qel::Server::HttpServerRequest&) {
        Qel::Server::HttpServerResponse r;
        r.contentType = "application/json; charset=utf-8";
        // A success code with data but no showinfo, so the panel has to supply that record itself.
        r.body = R"({"code":1,"msg":"","data":{"unlockrole":[]}})";
        return r;
    };
    ASSERT_TRUE(fault.Start(std::move(o)).ok());
    auto* home = EnterHome();
    ASSERT_NE(home, nullptr);
    // Redirected only after EnterHome, since the fault server gives this same answer to every
    // request and could not serve the login or the data load. TearDown restores the address.
    Qel::Api::ServerAddr = "http://127.0.0.1:" + std::to_string(fault.Port()) + "/api/v1";
    ASSERT_TRUE(Tap(home->mBtnStart->node()));
    ASSERT_TRUE(StepUntil([&] { return LastRead() != nullptr; }));
    ASSERT_NE(LastRead()->ReadInfo->showinfo, nullptr);
    EXPECT_TRUE(LastRead()->ReadInfo->showinfo->ShowSplash);
    // No chapter was named in the answer, so the id stays 0, while the title card is still asked
    // for.
    EXPECT_EQ(LastRead()->ReadInfo->showinfo->chapterid, 0);
    fault.Stop(0.5);
}

TEST_F(HomePanelTest, FailedDataLoadsOfferRetryAndATapOutsideLeavesThePlayerOnTheHomeScreen) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    auto* home = OpenHome();
    // Stopped after the login and before UILoginSuc, so that the data load is the first request to
    // fail.
    StopServer();
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILoginSuc);
    ASSERT_TRUE(StepUntil([&] { return PopupText() == UIHomePanel::USER_DATA_FAIL; }, 60 * 40));
    EXPECT_FALSE(Popup()->BtnCancle->node()->ActiveSelf());
    EXPECT_EQ(Qel::UIManager::GetPanel("UIMaskPanel"), nullptr);  // the mask ends with the request
    TapScreen(Eng::Vec2{20, 20});                                 // outside the box
    Step(2);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_TRUE(home->IsShown());
    EXPECT_TRUE(Shown(home->mBtnStart));  // the start button still works without the data

    // The next attempt fails again; the retry after the server is back loads everything.
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UIAntiSuc);
    ASSERT_TRUE(StepUntil([&] { return Popup() != nullptr; }, 60 * 40));
    // The new server opens the same database file, so the player who logged in before the stop is
    // still known and the retry can succeed.
    StartServer();
    ASSERT_TRUE(Tap(Popup()->BtnSure->node()));
    ASSERT_TRUE(StepUntil([] { return Qel::GlobalGameData::TempData()->NovelInfo != nullptr; }));
    EXPECT_NE(Qel::GlobalGameData::UserData(), nullptr);
}

TEST_F(HomePanelTest, ButtonsOpenTheirScreensWithTheirRecords) {
    auto* home = EnterHome();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(Tap(home->mBtnNote->node()));
    Step();
    ASSERT_EQ(Opened("UINotePanel"), 1);
    auto note = std::dynamic_pointer_cast<Qel::UINotePanelData>(StandInPanel::opened["UINotePanel"][0]);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->ShowRole);
    EXPECT_TRUE(note->FromHome);
    // Closed before the next tap, so that the home screen is on top again when the settings button
    // is pressed.
    Qel::UIManager::Close("UINotePanel");
    Step();
    ASSERT_TRUE(Tap(home->mBtnSetting->node()));
    Step();
    ASSERT_EQ(Opened("UISettingPanel"), 1);
    auto setting =
        std::dynamic_pointer_cast<Qel::UISettingPanelData>(StandInPanel::opened["UISettingPanel"][0]);
    ASSERT_NE(setting, nullptr);
    EXPECT_TRUE(setting->FromHome);
    Qel::UIManager::Close("UISettingPanel");
    Step();

    // The bell shakes sideways only and comes back to rest.
    const Eng::Vec2 rest = home->IvBackForward->Transform().AnchoredPosition();
    ASSERT_TRUE(Tap(home->mBtnBackForward->node()));
    // Looks in the middle of the shake, where only y must be unchanged. After 1.3 s in total both
    // coordinates must be back at rest.
    RunFor(0.3f);
    EXPECT_FLOAT_EQ(home->IvBackForward->Transform().AnchoredPosition().y, rest.y);
    RunFor(1.0f);
    EXPECT_EQ(home->IvBackForward->Transform().AnchoredPosition(), rest);
}

}  // namespace
}  // namespace QelTest
