// The option panel's commit against the game server on 127.0.0.1 (SQLite in the test's
// folder, the server's fixture story): the countdown commits the first option and the
// server's result reaches the reading panel; a choice the server refuses, an expired
// session and a stopped server show the error toast and keep the options.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/KeyValueStore.h"
#include "engine/scene/Node.h"
#include "server/GameServer.h"
#include "src/core/Ana.h"
#include "src/core/Constant.h"
#include "src/core/EventAna.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IAnalyticsService.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/INetworkService.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/JConInfo.h"
#include "src/data/JOptionResult.h"
#include "src/data/JUserInfo.h"
#include "src/net/Api.h"
#include "src/net/NetworkService.h"
#include "src/reading/PanelReadOption.h"
#include "tests/src/reading/ReadingTestScene.h"

namespace QelTest {
namespace {

using Qel::Api;

// Commits options from the real option panel to a game server running inside the test. SetUp
// starts the server, points the client at it, logs a new player in and opens the first chapter, in
// that order, since each step needs the one before. A test then shows a choice and either taps or
// lets the countdown run out. The server's answer comes back as a CommitOptionResult message kept
// by the receiver, while the analytics double records what was chosen. Answers arrive over the
// network, so tests step frames until something happens instead of expecting it at once.
struct ResultReceiver : Qel::IMsgReceiver {
    std::vector<std::shared_ptr<Qel::JOptionResult>> results;  // in arrival order
    // A message of another type or with another payload is stored as null, so the size of the list
    // counts every message and a null check finds the wrong ones.
    void ProcessMsg(int, Qel::MsgBase& msg) override {
        auto* ui = dynamic_cast<Qel::UIMsg*>(&msg);
        auto* data = ui ? ui->DataAs<std::shared_ptr<Qel::JOptionResult>>() : nullptr;
        results.push_back(data ? *data : nullptr);
    }
};

// Keeps the analytics events it is given.
struct RecordingAnalytics : Qel::IAnalyticsService {
    std::vector<std::pair<std::string, Qel::AnaProperties>> events;
    void Init(const std::string&, const std::string&, const std::string&) override {}
    void OnEvent(const std::string& name, const Qel::AnaProperties& p) override {
        events.emplace_back(name, p);
    }
    void SetProfileId(const std::string&) override {}
    void SetProfileName(const std::string&) override {}
    void ClearProfileName() override {}
};

class OptionCommitServerTest : public ReadingTestScene {
protected:
    void SetUp() override {
        ReadingTestScene::SetUp();
        // Keeps the key-value store inside the test's own data folder.
        Eng::KeyValueStore::SetDefaultPath(mData / "prefs.sqlite3");
        Qel::GlobalGameData::ResetForTests();
        Qel::Server::GameServerOptions o;
        o.database = "sqlite:" + (mRoot / "server.sqlite").string();
        o.content = std::filesystem::path(QEL_SERVER_FIXTURES) / "content";
        o.threads = 1;
        auto st = mServer.Start(o);
        ASSERT_TRUE(st.ok()) << st.error();
        // The address is asked of the running server, so Start must have succeeded, and it must be
        // set before the first command is sent.
        Api::ServerAddr = mServer.ApiUrl();
        service = std::make_shared<Qel::NetworkService>();
        // The panel finds its network service in the container, while Send uses the fixture's
        // pointer; both are this one object.
        Qel::MainContainer::Instance().RegisterInstance<Qel::INetworkService>(service);
        analytics = std::make_shared<RecordingAnalytics>();
        Qel::Ana::SetService(analytics);
        // The message centre is given the address of a fixture member, so TearDown has to
        // unregister it before the fixture is destroyed.
        Qel::MsgCenter::Instance().RegisterMsg(&receiver, Qel::EventUI::CommitOptionResult);
        ASSERT_TRUE(LogIn("reader" + std::to_string(reinterpret_cast<uintptr_t>(this) % 100000)));
        // Reading starts: the first chapter (101) is opened for this player.
        ASSERT_TRUE(Send(Api::StartRead, {}));
        ASSERT_NE(ReadPanel(), nullptr);
        option = ReadPanel()->Find<Qel::PanelReadOption>("PanelReadOption");
        ASSERT_NE(option, nullptr);
        RunFor(1.0f);  // cool-downs count from the start of the game clock
    }
    // The receiver and the analytics go first, so nothing reports to them during the shutdown, and
    // the server stops before the scene is taken down. Stop also runs after the test that has
    // already stopped the server, so it must accept a second call. The server address is static
    // and is put back for the tests that follow.
    void TearDown() override {
        Qel::MsgCenter::Instance().UnRegisterAll(&receiver);
        Qel::Ana::SetService(nullptr);
        mServer.Stop();
        ReadingTestScene::TearDown();
        service.reset();
        Qel::GlobalGameData::ResetForTests();
        Api::ServerAddr = Api::OUT_SERVER;
    }
    // Sends a command through the service and steps until it ends; true on success.
    bool Send(int cmd, const Qel::MsgNetHttp::Fields& fields,
              std::shared_ptr<Qel::JUserInfo>* user = nullptr) {
        // The callbacks only set these flags and the loop steps frames until one of them has run.
        // After 600 frames without an answer ok is still false, so a timeout counts as a failure.
        bool done = false, ok = false;
        auto msg = Qel::MsgNetHttp::Create(cmd);
        for (const auto& [k, v] : fields) msg->AddBussionInfo(k, v);
        msg->SetActionSuc<Qel::JUserInfo>(
            [&](std::shared_ptr<Qel::JUserInfo> data) {
                ok = done = true;
                if (user) *user = data;
            },
            false);
        msg->SetActionFail([&](int, const std::string&) { done = true; });
        msg->Send(*service);
        for (int i = 0; i < 600 && !done; ++i) Step(1);
        return ok;
    }
    // Registers the account and then logs in with the same fields. The name must be new to this
    // server, since a refused registration already ends in false.
    bool LogIn(const std::string& name) {
        const std::string pwd = AesEncryptUtil::Encrypt("secret-pass", AesEncryptUtil::LoginKey);
        const Qel::MsgNetHttp::Fields account{{Qel::Constant::USERNAME, name}, {Qel::Constant::PWD, pwd}};
        std::shared_ptr<Qel::JUserInfo> user;
        if (!Send(Api::UserRegister, account) || !Send(Api::UserLogin, account, &user) || !user) return false;
        // Later commands take the session from this object; the expired-session case spoils its
        // token.
        Qel::GlobalGameData::TempData()->UserInfo = user;
        return true;
    }
    // The fixture story's choice: chapter 101, item 1003, options 11 and 12.
    std::shared_ptr<Qel::MsgUIOption> Choice(int optime, int firstOpid = 11) {
        // optime is the countdown in seconds, 0 for none. firstOpid replaces the id of the first
        // option, so a test can offer one the server does not have.
        auto con = Make<Qel::JConInfo>(R"({"conid": 1003, "type": 1, "optype": 1, "optime": )" +
                                       std::to_string(optime) + R"(, "optionlist": [{"opid": )" +
                                       std::to_string(firstOpid) +
                                       R"(, "title": "推门进去"}, {"opid": 12, "title": "转身离开"}]})");
        return std::make_shared<Qel::MsgUIOption>(con, 101);
    }
    std::vector<Eng::Node*> Buttons() {
        std::vector<Eng::Node*> out;
        // Removed buttons remain children until the frame's destruction has run, so those already
        // marked are left out.
        for (Eng::Node* n : option->PanelOption->Children())
            if (!n->IsDestroyPending()) out.push_back(n);
        return out;
    }
    // An empty string means that no toast is open, which lets a test wait for the text to become
    // non-empty.
    std::string ToastText() {
        Eng::UIPanel* toast = Qel::UIManager::GetPanel("UIToast");
        return toast ? TextOf(toast->node(), "TvContent") : "";
    }
    // The condition is tested before each step and once more at the end, so a change made by the
    // last frame still counts.
    bool StepUntil(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames && !done(); ++i) Step(1);
        return done();
    }

    Qel::Server::GameServer mServer;
    std::shared_ptr<Qel::NetworkService> service;
    std::shared_ptr<RecordingAnalytics> analytics;
    Qel::PanelReadOption* option = nullptr;
    ResultReceiver receiver;
};

// The countdown is 3 s: nothing may arrive by 2.9 s, and the 120 frames after that cover its end
// and the server's reply.
TEST_F(OptionCommitServerTest, TheCountdownCommitsTheFirstOptionAndTheResultReachesTheReader) {
    option->ShowOption(Choice(3), nullptr);
    RunFor(2.9f);
    EXPECT_TRUE(receiver.results.empty());
    ASSERT_TRUE(StepUntil([&] { return !receiver.results.empty(); }, 120));
    ASSERT_NE(receiver.results[0], nullptr);
    // The reply the fixture story gives for option 11, so the right option reached the server.
    EXPECT_EQ(receiver.results[0]->replyconids, (std::vector<int>{9001}));
    EXPECT_EQ(receiver.results[0]->showinfo, nullptr);
    EXPECT_FALSE(option->node()->ActiveSelf());
    // Hiding the panel only marks the buttons; they leave the child list with the next frame.
    // ChildCount, unlike Buttons, counts marked ones as well.
    Step(1);
    EXPECT_EQ(option->PanelOption->ChildCount(), 0);
    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_EQ(analytics->events[0].first, Qel::EventAna::EVENT_CHOOSE_OPTION);
    const Qel::AnaProperties expected{{Qel::EventAna::PROPERTY_CHAPTERID, std::string("101")},
                                      {Qel::EventAna::PROPERTY_CONID, std::string("1003")},
                                      {Qel::EventAna::PROPERTY_OPID, std::string("11")}};
    EXPECT_EQ(analytics->events[0].second, expected);
}

// Taps the second button, so that option 12 in the report cannot be confused with the first
// option, which the countdown would commit.
TEST_F(OptionCommitServerTest, ATapCommitsItsOptionOnceAndHidingStopsTheCountdown) {
    option->ShowOption(Choice(5), nullptr);
    RunFor(0.3f);
    auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_TRUE(Tap(buttons[1]));
    ASSERT_TRUE(Tap(buttons[1]));  // within the 1 s cool-down
    ASSERT_TRUE(StepUntil([&] { return !receiver.results.empty(); }, 120));
    EXPECT_FALSE(option->node()->ActiveSelf());
    // Longer than the 5 s countdown: had it kept running behind the hidden panel, it would have
    // committed option 11 as a second result.
    RunFor(6.0f);
    EXPECT_EQ(receiver.results.size(), 1u) << "one commit; the countdown ended with the panel";
    ASSERT_EQ(analytics->events.size(), 1u);
    EXPECT_EQ(std::get<std::string>(analytics->events[0].second.at(Qel::EventAna::PROPERTY_OPID)), "12");
}

// The order of the cases matters. The unknown option needs a valid session and a running server,
// the expired token is not restored afterwards, and nothing starts the server again, so the
// stopped server comes last.
TEST_F(OptionCommitServerTest, RefusedExpiredAndUnreachableCommitsShowTheToastAndKeepTheOptions) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;  // what goes wrong before the tap
        int firstOpid;                  // the option tapped
    } cases[] = {
        {"an option the server does not know", [] {}, 99},
        {"an expired session", [] { Qel::GlobalGameData::TempData()->UserInfo->token = "expired"; }, 11},
        {"the server stopped", [this] { mServer.Stop(); }, 11},
    };
    for (const Case& c : cases) {
        // No countdown here, so the tap is the only thing that can commit.
        option->ShowOption(Choice(0, c.firstOpid), nullptr);
        // Takes the clock past the 1 s cool-down left by the tap of the case before.
        RunFor(1.1f);
        c.breakIt();
        ASSERT_TRUE(Tap(Buttons()[0])) << c.name;
        EXPECT_TRUE(StepUntil([&] { return !ToastText().empty(); })) << c.name;
        EXPECT_TRUE(option->node()->ActiveSelf()) << c.name;
        EXPECT_EQ(Buttons().size(), 2u) << c.name;
        EXPECT_TRUE(receiver.results.empty()) << c.name;
        // Without closing the toast, its old text would satisfy the wait of the next case at once.
        Qel::UIManager::Close("UIToast");
        Step(2);
    }
    // Three cases with one tap each: the choice is reported whether or not the commit succeeds.
    EXPECT_EQ(analytics->events.size(), 3u) << "every tap is reported";
}

}  // namespace
}  // namespace QelTest
