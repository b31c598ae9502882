// The first start of the game against the real game server: an empty data directory and
// an application that carries only the demo's package configuration go through the splash
// and the update screen (release 1 downloaded and unpacked) to the home screen; the player
// logs in on the login panel, sees the chapter list with the first chapter lit and the
// others grey, starts reading in the game's reading panel, and comes back to read again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/core/Platform.h"
#include "engine/gfx/Material.h"
#include "engine/io/KeyValueStore.h"
#include "engine/io/Paths.h"
#include "engine/media/MediaComponents.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/GameEntry.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/MsgCenter.h"
#include "src/core/StartupHooks.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/InnerSettingInfo.h"
#include "src/net/Api.h"
#include "src/platform/InstallPlatform.h"
#include "src/platform/bridge/Bridge.h"
#include "src/platform/login/PanelLogin.h"
#include "src/platform/login/UILoginPanel.h"
#include "src/platform/startup/InitPCPlatform.h"
#include "src/reading/InstallReadingPanel.h"
#include "src/reading/ReadingComponents.h"
#include "src/ui/chapter/ItemChapter.h"
#include "src/ui/chapter/UIChapterListPanel.h"
#include "src/ui/home/UIHomePanel.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "src/update/DownloadManager.h"
#include "src/update/InstallUpdate.h"

#include "tests/src/ui/HomeTestScene.h"

namespace fs = std::filesystem;

namespace QelTest {
namespace {

class HomeFirstStartTest : public HomeTestScene {
protected:
    void SetUp() override {
        mStandIns = {"UINotePanel", "UISettingPanel"};
        HomeTestScene::SetUp();
        // A first start: nothing in the data directory; the application carries the
        // built-in assets and the demo's package configuration.
        fs::remove_all(mData / "CS");
        const fs::path appAssets = mRoot / "app";
        fs::copy(fs::path(QEL_SOURCE_DIR) / "assets", appAssets, fs::copy_options::recursive);
        fs::copy_file(sBuild / "demo/assets/config.json", appAssets / "config.json");
        // The start-up takes its folders from Eng::Paths.
        Eng::Paths::SetDataDir(mData);
        Eng::Paths::SetAssetsDir(appAssets);
        GlobalPath::InitPath(mData.string(), appAssets.string());
        Eng::KeyValueStore::Instance().DeleteAll();
        (void)Eng::KeyValueStore::Instance().Save();
        Eng::Platform::Set(std::make_shared<Eng::PlatformServices>());
        Qel::GlobalGameData::ResetForTests();
        Qel::GlobalGameData::InstallDataContext();

        Qel::Api::OUT_SERVER = mServer->ApiUrl();
        Qel::StartupHooks::Get().OpenPanel = [](const std::string& name) { Qel::UIManager::Open(name); };
        Eng::RegisterMediaComponents();
        Qel::RegisterReadingComponents();
        Qel::InstallReadingPanel();
        Qel::InstallUpdate();
        ::Platform::Bridge::ResetForTests();
        Common::Platform::InitPCPlatform::ResetForTests();
        ::Platform::InstallPlatform();
    }
    void TearDown() override {
        Qel::DownloadManager::Instance().StopAll();
        if (panels) {
            panels->CloseAll(Eng::UILayer::Common);
            panels->CloseAll(Eng::UILayer::Popup);
        }
        if (app) Step(2);
        ::Platform::Bridge::ResetForTests();
        Qel::StartupHooks::Get() = {};
        Qel::Api::OUT_SERVER = BuildSettings::SERVER_ADDR_OUT;
        HomeTestScene::TearDown();
        Eng::Paths::Reset();
    }
};

TEST_F(HomeFirstStartTest, FirstStartReachesHomeLogsInListsTheChaptersAndReads) {
    // The account exists; the player types it into the login panel.
    const std::string name = "first_" + std::to_string(::getpid());
    const std::string pwd = AesEncryptUtil::Encrypt("secret-pass", AesEncryptUtil::LoginKey);
    ASSERT_TRUE(
        CallServer(Qel::Api::UserRegister, {{Qel::Constant::USERNAME, name}, {Qel::Constant::PWD, pwd}}));

    app->Root().RootNode()->CreateChild("GameEntry")->AddComponent<Qel::GameEntry>();
    ASSERT_TRUE(StepUntil([] { return Qel::UIManager::IsOpen(Qel::UIHomePanel::Name); }, 60 * 60));
    auto* home = Qel::UIManager::GetPanel<Qel::UIHomePanel>();
    ASSERT_NE(home, nullptr);
    ASSERT_FALSE(home->InitFailed()) << "the update installed the story's packages";
    EXPECT_TRUE(Logged("需要更新，进入资源下载")) << "through the update screen";
    EXPECT_TRUE(fs::exists(mData / "CS/FilesCache/read_1.dat"));
    EXPECT_TRUE(fs::exists(mData / "CS/FilesCache/cg/cover_ch1.png"));

    // The gate's automatic login: on the desktop the bridge opens the game's own login panel.
    ASSERT_TRUE(StepUntil([] { return Qel::UIManager::IsOpen(Platform::UILoginPanel::Name); }, 240));
    RunFor(1.1f);
    auto* login = Qel::UIManager::GetPanel<Platform::UILoginPanel>();
    ASSERT_NE(login, nullptr);
    ASSERT_NE(login->PanelLogin_, nullptr);
    login->PanelLogin_->IFName->SetText(name);
    login->PanelLogin_->IFPass->SetText("secret-pass");
    ASSERT_TRUE(Tap(login->PanelLogin_->BtnLogin->node()));
    ASSERT_TRUE(StepUntil([] { return Qel::GlobalGameData::TempData()->NovelInfo != nullptr; }, 60 * 20));
    Step(2);
    EXPECT_TRUE(home->PanelBtn->ActiveSelf());
    EXPECT_FALSE(home->mBtnReStart->node()->ActiveSelf());

    // Reading starts in the game's reading panel at the first chapter.
    RunFor(2.1f);
    ASSERT_TRUE(Tap(home->mBtnStart->node()));
    ASSERT_TRUE(StepUntil([] { return Qel::UIManager::IsOpen("UIReadPanel"); }, 60 * 10));
    EXPECT_FALSE(home->IsShown());
    RunFor(2.0f);
    Qel::UIManager::Close("UIReadPanel");
    Qel::UIManager::Show(home);
    Step(2);

    // The chapter list: three cards, the first opened and lit, the others grey.
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UIAntiSuc);  // the novel info again
    ASSERT_TRUE(StepUntil([&] { return home->mBtnReStart->node()->ActiveSelf(); }));
    ASSERT_TRUE(Tap(home->mBtnChapter->node()));
    Step();
    auto* list = Qel::UIManager::GetPanel<Qel::UIChapterListPanel>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(StepUntil([&] { return list->Items().size() == 3; }));
    const auto& cards = list->Items();
    EXPECT_TRUE(cards[0]->mIvLight->ActiveSelf());
    EXPECT_EQ(cards[0]->mIvChapterPic->material, nullptr);
    EXPECT_EQ(cards[1]->mIvChapterPic->material, Qel::UIChapterListPanel::GrayMaterial());
    EXPECT_EQ(cards[2]->mIvChapterPic->material, Qel::UIChapterListPanel::GrayMaterial());
    RunFor(1.1f);
    ASSERT_TRUE(Tap(list->BtnBack->node()));
    RunFor(0.6f);
    EXPECT_TRUE(home->IsShown());

    // Read again: confirmed, it starts over at the beginning.
    RunFor(2.1f);
    ASSERT_TRUE(Tap(home->mBtnReStart->node()));
    Step();
    auto* ask = Qel::UIManager::GetPanel<Qel::UIPopupCommon>();
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(Tap(ask->BtnSure->node()));
    ASSERT_TRUE(StepUntil([] { return Qel::UIManager::IsOpen("UIReadPanel"); }, 60 * 10));
    auto replays = mNet->Of(Qel::Api::StartRead);
    ASSERT_EQ(replays.size(), 2u);
    ASSERT_TRUE(replays.back().business.has_value());
    EXPECT_EQ(*replays.back().business, (Qel::MsgNetHttp::Fields{{"replay", "1"}}));
}

}  // namespace
}  // namespace QelTest
