// The platform test scene with the real game server on 127.0.0.1 (SQLite in the test's
// folder, development login on) and the game's HTTP service pointed at it.
#pragma once

#include <filesystem>

#include "server/GameServer.h"
#include "src/net/Api.h"
#include "src/net/InstallNetService.h"
#include "tests/src/platform/PlatformTestScene.h"

namespace QelTest {

class ServerPlatformScene : public PlatformTestScene {
protected:
    void SetUp() override {
        PlatformTestScene::SetUp();
        Qel::Server::GameServerOptions o;
        o.database = "sqlite:" + (mRoot / "server.sqlite").string();
        o.content = std::filesystem::path(QEL_SERVER_FIXTURES) / "content";
        o.threads = 1;
        o.devLogin = true;
        auto st = mServer.Start(o);
        ASSERT_TRUE(st.ok()) << st.error();
        Qel::Api::ServerAddr = mServer.ApiUrl();
        Qel::InstallNetService();
        RunFor(1.1f);  // past the buttons' first cool-down
    }
    void TearDown() override {
        mServer.Stop();
        Qel::Api::ServerAddr = Qel::Api::OUT_SERVER;
        PlatformTestScene::TearDown();
    }

    Qel::Server::GameServer mServer;  // the game server of the test
};

}  // namespace QelTest
