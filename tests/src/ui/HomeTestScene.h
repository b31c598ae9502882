// HomeTestScene: the home screen and the chapter list against the real game server: the
// demo story compiled once per run, its packages in the test's files cache, the server on
// 127.0.0.1 with SQLite in the test's folder and the demo's rules, the HTTP service behind
// a recorder of the requests sent, the repository's assets, the loopback audio mix, and
// stand-in panels for the screens the home screen opens by name.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/GameServer.h"
#include "src/core/INetworkService.h"
#include "src/core/MsgNetHttp.h"
#include "src/core/UIBasePanel.h"
#include "src/data/JUserInfo.h"
#include "tests/src/ui/UITestScene.h"

namespace Qel {
class UIHomePanel;
}

namespace QelTest {

// The HTTP service as the panels see it, keeping the command and business fields of every
// request before handing it to the real service.
class RecordingService final : public Qel::INetworkService {
public:
    struct Sent {
        int cmd = 0;                                      // command number
        std::optional<Qel::MsgNetHttp::Fields> business;  // its business fields; absent when none
    };
    explicit RecordingService(std::shared_ptr<Qel::INetworkService> inner) : mInner(std::move(inner)) {}
    void RequestHttp(std::shared_ptr<Qel::MsgNetHttp> msg) override;
    void CancelAllRequest(const std::string& reqKey) override { mInner->CancelAllRequest(reqKey); }
    void Clear(const std::string& reqKey) override { mInner->Clear(reqKey); }
    std::vector<Sent> Of(int cmd) const;

    std::vector<Sent> sent;  // every request, in order

private:
    std::shared_ptr<Qel::INetworkService> mInner;  // the real service
};

// A stand-in for a screen that is not part of this program: it keeps the data it was
// opened with, by panel name.
class StandInPanel final : public Qel::UIBasePanel {
public:
    static inline std::map<std::string, std::vector<std::shared_ptr<Eng::UIPanelData>>> opened;
    void OnOpen(std::shared_ptr<Eng::UIPanelData> data) override { opened[PanelName()].push_back(data); }
};

class HomeTestScene : public UITestScene {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // (Re)starts the server on the test's database; stops it.
    void StartServer();
    void StopServer();
    // Registers and logs in a fresh player through the client's service.
    std::shared_ptr<Qel::JUserInfo> LogInNewPlayer();
    // Sends `cmd` through the service and steps until it ends; true on success.
    bool CallServer(int cmd, const Qel::MsgNetHttp::Fields& fields = {});
    // Steps frames until `done` (at most `frames`); true when done.
    bool StepUntil(const std::function<bool()>& done, int frames = 900);
    // Opens the home screen.
    Qel::UIHomePanel* OpenHome();
    // Logs a player in, opens the home screen and lets the login go through to the novel info.
    Qel::UIHomePanel* EnterHome();
    // Replaces the reading data package in the files cache with this JSON.
    void WriteReadPackage(const std::string& json);
    // The text the toast shows now ("" when none is open).
    std::string ToastText();

    // The screens that get stand-ins (a derived fixture drops the ones it installs for real).
    std::vector<std::string> mStandIns{"UIReadPanel", "UILoginPanel", "UINotePanel", "UISettingPanel"};
    static inline std::filesystem::path sBuild;  // the compiled demo (assets/ and server/)
    std::unique_ptr<Qel::Server::GameServer> mServer;
    std::shared_ptr<RecordingService> mNet;
};

}  // namespace QelTest
