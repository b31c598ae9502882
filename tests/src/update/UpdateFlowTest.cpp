// The whole launch against the real game server on 127.0.0.1: a fresh data directory
// starts the game, which goes from the splash through the update screen (download, MD5
// check, unpack of release 1) to the home screen; the server then publishes release 2
// (ReloadContent) and the next start updates to it the same way. The archives are built
// in the test by the real qel-pack; the platform start-up is the desktop one, which answers
// the splash's InitPlatform with the configuration packed with the application.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/io/KeyValueStore.h"
#include "engine/io/Paths.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "qel_build_settings.h"
#include "server/GameServer.h"
#include "src/core/EventUI.h"
#include "src/core/GameEntry.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/StartupHooks.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/data/PackageReader.h"
#include "src/net/Api.h"
#include "src/net/InstallNetService.h"
#include "src/platform/InstallPlatform.h"
#include "src/platform/bridge/Bridge.h"
#include "src/platform/startup/InitPCPlatform.h"
#include "src/update/UIDownResPanel.h"
#include "src/update/UISplashPanel.h"
#include "tests/src/update/UpdateTestScene.h"

namespace QelTest {

class FlowHomePanel : public Qel::UIBasePanel {
public:
    static constexpr const char* Name = "UIHomePanel";
};

namespace {

using namespace Qel;
namespace fs = std::filesystem;

class UpdateFlowTest : public UpdateTestScene {
protected:
    void SetUp() override {
        UpdateTestScene::SetUp();
        Eng::KeyValueStore::SetDefaultPath(mData / "prefs.sqlite3");
        Eng::KeyValueStore::Instance().DeleteAll();
        (void)Eng::KeyValueStore::Instance().Save();
        Eng::Paths::SetDataDir(mData);
        Eng::Paths::SetAssetsDir(mAssets);
        for (int release : {1, 2}) Pack(release);
        // The application carries release 1; the data directory holds nothing yet.
        fs::copy_file(mRoot / "out1/assets/config.json", mAssets / "config.json");
        fs::copy(mRoot / "out1/server", mRoot / "content", fs::copy_options::recursive);

        Server::GameServerOptions o;
        o.database = "sqlite:" + (mRoot / "server.sqlite").string();
        o.content = mRoot / "content";
        o.threads = 1;
        auto st = mServer.Start(o);
        ASSERT_TRUE(st) << st.error();
        Api::OUT_SERVER = mServer.ApiUrl();
        InstallNetService();
        StartupHooks::Get().OpenPanel = [](const std::string& name) { UIManager::Open(name); };

        fs::create_directories(mRoot / "templates");
        Write(mRoot / "templates" / "UIHomePanel.json",
              R"({"name": "UIHomePanel", "rect": {"anchor": "stretch", "sizeDelta": [0, 0]}})");
        Eng::TemplateLibrary::Instance().AddFolder(mRoot / "templates");
        UIManager::Register<FlowHomePanel>();
        ::Platform::Bridge::ResetForTests();
        Common::Platform::InitPCPlatform::ResetForTests();
        ::Platform::InstallPlatform();
    }
    void TearDown() override {
        mServer.Stop();
        StartupHooks::Get() = {};
        ::Platform::Bridge::ResetForTests();
        Api::OUT_SERVER = Api::ServerAddr = BuildSettings::SERVER_ADDR_OUT;
        UpdateTestScene::TearDown();
    }

    void Pack(int release) {
        const fs::path out = mRoot / ("out" + std::to_string(release));
        const std::string cmd = std::string("'") + QEL_PACK_PROGRAM + "' build '" + QEL_SOURCE_DIR +
                                "/tests/tools/story/fixtures/mini' --out '" + out.string() + "' --release " +
                                std::to_string(release) + " > '" + (mRoot / "pack.log").string() + "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << Read(mRoot / "pack.log");
    }

    // One start of the game, as the entry point makes it, run until the home screen.
    bool StartUntilHome(float seconds = 30) {
        GlobalGameData::ResetForTests();
        mEntry = app->Root().RootNode()->CreateChild("GameEntry");
        mEntry->AddComponent<GameEntry>();
        return RunUntil([] { return UIManager::IsOpen("UIHomePanel"); }, seconds);
    }
    // Ends the run: every screen closed, the entry gone.
    void EndRun() {
        for (const char* p : {"UIHomePanel", UIDownResPanel::Name, UISplashPanel::Name}) UIManager::Close(p);
        if (mEntry) mEntry->Destroy();
        mEntry = nullptr;
        Step();
    }
    std::shared_ptr<JPackConfigInfo> Installed() {
        GlobalGameData::ResetForTests();
        return GlobalGameData::Instance().ReadConfig();
    }

    Server::GameServer mServer;
    Eng::Node* mEntry = nullptr;
};

TEST_F(UpdateFlowTest, FreshDataDirectoryInstallsReleaseOneThenUpdatesToReleaseTwo) {
    const bool home = StartUntilHome();
    ASSERT_TRUE(home);
    EXPECT_TRUE(Logged("开始执行：RegisterEvent：EventUI.InitPlatform"))
        << "the real platform start-up answered";
    EXPECT_TRUE(Logged("需要更新，进入资源下载"))
        << "the installed 0/0/0 is checked, not the packed release 1";
    EXPECT_TRUE(Logged("不需要更新资源，进入主界面"));
    EXPECT_EQ(answers.Count(EventUI::CheckUpdateAgain), 1);
    EXPECT_FALSE(UIManager::IsOpen(UISplashPanel::Name));
    EXPECT_FALSE(UIManager::IsOpen(UIDownResPanel::Name));
    auto one = Installed();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->ResVersion, 1);
    EXPECT_EQ(one->DatVersion, 1);
    EXPECT_EQ(one->BaseDat, "base_1.dat");
    EXPECT_EQ(one->ReadDat, "read_1.dat");
    EXPECT_TRUE(fs::exists(Cache() + "base_1.dat"));
    EXPECT_TRUE(fs::exists(Cache() + "bg/hall.png"));
    EXPECT_FALSE(fs::exists(Cache() + "res_1.zip")) << "archives are deleted once unpacked";
    EXPECT_TRUE(GlobalGameData::Instance().InitMapData()) << "the installed packages are readable";
    EndRun();

    // The operator publishes release 2 without stopping the server.
    fs::remove_all(mRoot / "content");
    fs::copy(mRoot / "out2/server", mRoot / "content", fs::copy_options::recursive);
    ASSERT_TRUE(mServer.ReloadContent());
    answers.seen.clear();
    ASSERT_TRUE(StartUntilHome());
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 1);
    EXPECT_EQ(answers.Of(EventUI::UIDownloadDone)[0].downData.size(), 3u) << "res, dat and hdd of release 2";
    EXPECT_EQ(answers.Count(EventUI::UIUnZipResDone), 3);
    auto two = Installed();
    EXPECT_EQ(two->ResVersion, 2);
    EXPECT_EQ(two->DatVersion, 2);
    EXPECT_EQ(two->HddVersion, 2);
    EXPECT_EQ(two->BaseDat, "base_2.dat");
    EXPECT_EQ(two->ReadDat, "read_2.dat");
    EXPECT_TRUE(fs::exists(Cache() + "base_2.dat"));
    EXPECT_TRUE(GlobalGameData::Instance().InitMapData());
    EndRun();

    // Nothing newer: the third start goes straight to the home screen.
    answers.seen.clear();
    ASSERT_TRUE(StartUntilHome());
    EXPECT_EQ(answers.Count(EventUI::UIDownloadDone), 0);
}

}  // namespace
}  // namespace QelTest
