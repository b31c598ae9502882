// Real flows against the game server on 127.0.0.1 (SQLite in the test's folder): start-up
// pointing the service at the server, register and log in, an authenticated command, and
// a session the server refuses.
#include <gtest/gtest.h>

#include "NetTestEnv.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "server/GameServer.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/GameEntry.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/INetworkService.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/StartupHooks.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/JCheckUpdate.h"
#include "src/data/JUserData.h"
#include "src/data/JUserInfo.h"
#include "src/net/Api.h"
#include "src/net/InstallNetService.h"

namespace QelTest {
namespace {

using Qel::Api;

// What one request ended with.
template <class T>
struct Reply {
    std::shared_ptr<T> data;  // the answer's data on success
    bool ok = false;          // the success action ran
    bool done = false;        // any action ran
    int code = -1;            // failure code
    std::string msg;          // failure message
};

class ShowLoginCounter final : public Qel::IMsgReceiver {
public:
    int shown = 0;  // UIShowLogin messages received
    void ProcessMsg(int, Qel::MsgBase&) override { ++shown; }
};

class ServerFlowTest : public NetTestEnv {
protected:
    void SetUp() override {
        NetTestEnv::SetUp();
        Qel::Server::GameServerOptions o;
        o.database = "sqlite:" + (mDir->path() / "server.sqlite").string();
        o.content = std::filesystem::path(QEL_SERVER_FIXTURES) / "content";
        o.threads = 1;
        auto st = mServer.Start(o);
        ASSERT_TRUE(st.ok()) << st.error();
    }
    void TearDown() override {
        mServer.Stop();
        NetTestEnv::TearDown();
    }

    // Sends `cmd` with `fields` through `service` and steps until it ends.
    template <class T>
    Reply<T> Call(Qel::INetworkService& service, int cmd, const Qel::MsgNetHttp::Fields& fields = {}) {
        Reply<T> r;
        auto msg = Qel::MsgNetHttp::Create(cmd);
        for (const auto& [k, v] : fields) msg->AddBussionInfo(k, v);
        msg->SetActionSuc<T>([&r](std::shared_ptr<T> data) {
            r.ok = r.done = true;
            r.data = std::move(data);
        });
        msg->SetActionFail([&r](int code, const std::string& m) {
            r.done = true;
            r.code = code;
            r.msg = m;
        });
        msg->Send(service);
        EXPECT_TRUE(StepUntil([&] { return r.done; }));
        return r;
    }

    // Registers and logs in `name`; the logged-in user.
    std::shared_ptr<Qel::JUserInfo> RegisterAndLogIn(const std::string& name) {
        const std::string pwd = AesEncryptUtil::Encrypt("secret-pass", AesEncryptUtil::LoginKey);
        auto reg = Call<Qel::JUserInfo>(*mService, Api::UserRegister,
                                        {{Qel::Constant::USERNAME, name}, {Qel::Constant::PWD, pwd}});
        EXPECT_TRUE(reg.ok) << reg.code << " " << reg.msg;
        auto login = Call<Qel::JUserInfo>(*mService, Api::UserLogin,
                                          {{Qel::Constant::USERNAME, name}, {Qel::Constant::PWD, pwd}});
        EXPECT_TRUE(login.ok) << login.code << " " << login.msg;
        if (!login.ok) return nullptr;
        Qel::GlobalGameData::TempData()->UserInfo = login.data;
        return login.data;
    }

    Qel::Server::GameServer mServer;  // the game server of the test
};

TEST_F(ServerFlowTest, StartUpPointsTheServiceAtTheServerThisProcessWasGiven) {
    Api::OUT_SERVER = mServer.ApiUrl();  // a free port, known only at run time
    Qel::InstallNetService();
    Qel::MainContainer::Instance().ResetForTests();
    Qel::StartupHooks::Get().OpenPanel = [](const std::string&) {};
    mApp->Root().RootNode()->CreateChild("GameEntry")->AddComponent<Qel::GameEntry>();
    mApp->Step(2);
    EXPECT_EQ(Api::ServerAddr, mServer.ApiUrl());

    auto service = Qel::MainContainer::Instance().Get<Qel::INetworkService>();
    ASSERT_NE(service, nullptr);
    auto update = Call<Qel::JCheckUpdate>(*service, Api::CheckUpdate,
                                          {{Qel::Constant::RESVERSION, "0"},
                                           {Qel::Constant::DATVERSION, "0"},
                                           {Qel::Constant::HDDVERSION, "0"}});
    EXPECT_TRUE(update.ok) << update.code << " " << update.msg;
    ASSERT_NE(update.data, nullptr);
    EXPECT_NE(update.data->config, nullptr);
}

TEST_F(ServerFlowTest, LoggedInPlayerReachesCommandsThatNeedASession) {
    Api::ServerAddr = mServer.ApiUrl();
    auto user = RegisterAndLogIn("flow_player");
    ASSERT_NE(user, nullptr);
    EXPECT_GT(user->uid, 0);
    EXPECT_FALSE(user->token.empty());

    auto data = Call<Qel::JUserData>(*mService, Api::CMD_USER_DATA);
    ASSERT_TRUE(data.ok) << data.code << " " << data.msg;
    ASSERT_NE(data.data->gamedata, nullptr);
    EXPECT_EQ(data.data->gamedata->uid, user->uid);
    EXPECT_FALSE(LoggedAnywhere(user->token));
}

TEST_F(ServerFlowTest, RefusedSessionReachesCallerAndClearsTheLogin) {
    Api::ServerAddr = mServer.ApiUrl();
    auto user = RegisterAndLogIn("flow_wrong");
    ASSERT_NE(user, nullptr);
    ShowLoginCounter watcher;
    Qel::MsgCenter::Instance().RegisterMsg(&watcher, Qel::EventUI::UIShowLogin);
    user->token = std::string(64, '0');  // not the token the server issued

    auto data = Call<Qel::JUserData>(*mService, Api::CMD_USER_DATA);
    EXPECT_FALSE(data.ok);
    EXPECT_EQ(data.code, Api::CODE_LOGIN_AGAIN);
    EXPECT_EQ(data.msg, "登录已失效，请重新登录");
    EXPECT_EQ(Qel::GlobalGameData::TempData()->UserInfo, nullptr);
    EXPECT_EQ(watcher.shown, 1);

    // Logged out now: the next command carries no session and is refused the same way.
    auto again = Call<Qel::JUserData>(*mService, Api::CMD_USER_DATA);
    EXPECT_EQ(again.code, Api::CODE_LOGIN_AGAIN);
    Qel::MsgCenter::Instance().UnRegisterAll(&watcher);
}

}  // namespace
}  // namespace QelTest
