// The platform start-up: the desktop answers InitPlatform with the packed configuration;
// the phone rule copies newer packed packages (and only inside the files cache); the exit
// popups; the window mode; Escape and Space; the anti-addiction callback table and the
// desktop's anti-addiction layer being set up at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Platform.h"
#include "engine/io/Files.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/MediaComponents.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/core/panels/IReadPanoramaMode.h"
#include "src/core/panels/UIEscPanelData.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/RecordJson.h"
#include "src/platform/InstallPlatform.h"
#include "src/platform/desktop/DesktopAntiAddiction.h"
#include "src/platform/desktop/DesktopTapLogin.h"
#include "src/platform/login/TapLoginScript.h"
#include "src/platform/sdk/PlatformSdk.h"
#include "src/platform/startup/AntiAddictionCallback.h"
#include "src/platform/startup/InitAndroidPlatform.h"
#include "src/platform/startup/InitPCPlatform.h"
#include "src/reading/ReadingComponents.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "src/ui/popups/UIPopupExit.h"
#include "tests/src/platform/PlatformTestScene.h"

namespace {

using Common::Platform::InitPCPlatform;
using Qel::EventUI;
using Qel::JPackConfigInfo;

// The phone rule on any platform.
class TestMobilePlatform : public Common::Platform::MobilePlatform {
protected:
    // Accepts whatever platform name is asked about, so the copying rule of MobilePlatform runs on
    // the machine that runs the tests.
    bool RunsOn(const std::string&) const override { return true; }
};

// Stand-ins for screens of other folders, opened by name.
class UIEscPanel : public Qel::UIBasePanel {
public:
    // This string is what the code under test opens the panel by, so it has to stay equal to the
    // name used there.
    static constexpr const char* Name = "UIEscPanel";
    std::shared_ptr<Qel::UIEscPanelData> data;
    void OnInit(std::shared_ptr<Eng::UIPanelData> d) override {
        // The cast gives null when the panel is opened with no data or with data of another type,
        // so the test's null check on data also checks the type.
        data = std::dynamic_pointer_cast<Qel::UIEscPanelData>(d);
    }
};
class UIReadPanel : public Qel::UIBasePanel {
public:
    static constexpr const char* Name = "UIReadPanel";
};
struct Panorama : Qel::IReadPanoramaMode {
    bool on = true;
    bool IsPanoramaMode() const override { return on; }
};

// A test first sets the scene with WritePacked, WritePackedPackage and Install, then calls
// StartUp, sends InitPlatform and waits with Done or for the popup. Files under mAssets are what
// the application was delivered with, files under mData what is installed; the two configurations
// are compared to decide whether to copy.
class PlatformStartupTest : public QelTest::PlatformTestScene {
protected:
    void SetUp() override {
        PlatformTestScene::SetUp();
        // The stand-in reading panel opens with the game's own reading template.
        Eng::RegisterMediaComponents();
        Qel::RegisterReadingComponents();
        Qel::UIManager::Register<UIEscPanel>();
        Qel::UIManager::Register<UIReadPanel>();
    }
    // The numbers stand in the order resources, data, Hdd: Config(5, 6, 7) gives ResVersion 5,
    // DatVersion 6 and HddVersion 7. The file names can be replaced to describe a package that is
    // to be refused.
    static JPackConfigInfo Config(int res, int dat, int hdd, std::string base = "base.dat",
                                  std::string read = "read.dat") {
        JPackConfigInfo c;
        c.ResVersion = res;
        c.DatVersion = dat;
        c.HddVersion = hdd;
        c.BaseDat = std::move(base);
        c.ReadDat = std::move(read);
        return c;
    }
    // Writes the configuration as the start-up expects it: JSON, encrypted with Key. The newline
    // at the end means that the reader also has to accept one behind the encrypted text. This
    // helper and the ones like it return void because ASSERT_TRUE requires that; a failure there
    // ends the helper, not the calling test.
    void WritePacked(const JPackConfigInfo& c) {
        const std::string text =
            AesEncryptUtil::Encrypt(Qel::RecordJson::ToJson(c), AesEncryptUtil::Key) + "\n";
        ASSERT_TRUE(Eng::WriteFileAtomic(mAssets / "config.json", text).ok());
    }
    // Creates the packed files cache if needed, so a test can write its packages in any order and
    // can leave one out to get a missing file.
    void WritePackedPackage(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Eng::EnsureDir(mAssets / "CS" / "FilesCache").ok());
        ASSERT_TRUE(Eng::WriteFileAtomic(mAssets / "CS" / "FilesCache" / name, text).ok());
    }
    // Sets the configuration both in memory and on disk, so that the start-up sees the same
    // installed versions wherever it reads them.
    void Install(const JPackConfigInfo& c) {
        Qel::GlobalGameData::SetPConfigInfo(std::make_shared<JPackConfigInfo>(c));
        ASSERT_TRUE(Qel::GlobalGameData::WriteConfig(c).ok());
    }
    // Puts the start-up on a node of its own and runs one frame, in which it registers for its
    // messages. InitPlatform has to be sent after this call. The node owns the component, so the
    // returned pointer is only for looking at it.
    template <class T>
    T* StartUp() {
        T* p = Eng::Node::Create("StartupUnderTest")->AddComponent<T>();
        Step();
        return p;
    }
    // Waits for InitPlatformDone and returns the latest data the counter recorded, or null when
    // the message does not come in time or came without data. The static cast checks nothing, so
    // the recorded data has to be a JPackConfigInfo.
    std::shared_ptr<JPackConfigInfo> Done() {
        if (!RunUntil([&] { return Count(EventUI::InitPlatformDone) > 0; })) return nullptr;
        return counter->data.empty() ? nullptr
                                     : std::static_pointer_cast<JPackConfigInfo>(counter->data.back());
    }
    // A file that cannot be read gives an empty string. The packages written by the tests all have
    // some text, so an empty result means that the package was not copied.
    std::string Installed(const std::string& name) {
        auto r = Eng::ReadFile(mData / "CS" / "FilesCache" / name);
        return r.ok() ? r.value() : "";
    }
    // Looks the popup up afresh at each call, so it can serve as the condition of RunUntil; null
    // while none is open.
    Qel::UIPopupCommon* Popup() { return Qel::UIManager::GetPanel<Qel::UIPopupCommon>(); }
};

TEST_F(PlatformStartupTest, DesktopAnswersWithThePackedConfigurationAndCopiesNothing) {
    WritePacked(Config(5, 6, 7));
    WritePackedPackage("base.dat", "BASE");
    WritePackedPackage("read.dat", "READ");
    // The installed versions are all below the packed 5, 6 and 7. In the same position the phone
    // rule copies both packages, so the empty result below is due to the desktop's own rule and
    // not to equal versions.
    Install(Config(1, 1, 1));
    StartUp<InitPCPlatform>();
    EXPECT_TRUE(Logged("开始执行：RegisterEvent：EventUI.InitPlatform"));
    Qel::MsgCenter::Instance().SendMsg(EventUI::InitPlatform);
    auto done = Done();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->DatVersion, 6);
    EXPECT_EQ(Installed("base.dat"), "");
    EXPECT_EQ(Qel::GlobalGameData::PConfigInfo()->DatVersion, 1) << "the installed one stays";
}

TEST_F(PlatformStartupTest, ChannelLoginListensBeforeInitPlatformIsRegistered) {
    // InitPlatform is not sent in this test: the listener for the channel login has to be there
    // after the start-up frame alone.
    auto* p = StartUp<InitPCPlatform>();
    ASSERT_NE(p->node()->Find("TapLoginScript"), nullptr);
    EXPECT_NE(p->node()->FindChild("TapLoginScript")->GetComponent<Platform::Android::TapLoginScript>(),
              nullptr);
    EXPECT_EQ(Qel::MsgCenter::Instance().ReceiverCount(EventUI::TapLogin), 2)
        << "the script and the test's counter";
}

TEST_F(PlatformStartupTest, AMissingPackedConfigurationShowsTheExitPopup) {
    // No config.json was written, so the start-up finds nothing to read.
    StartUp<InitPCPlatform>();
    Qel::MsgCenter::Instance().SendMsg(EventUI::InitPlatform);
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    EXPECT_EQ(TextOf(Popup()->node(), "TvContent"), "安装包配置不完整，请重新下载安装");
    // Without the left button and without closing by a tap beside it, the one way on is BtnSure,
    // which quits. InitPlatformDone is held back as well, so nothing goes on without a
    // configuration.
    EXPECT_FALSE(Popup()->mData().ShowBtnLeft);
    EXPECT_FALSE(Popup()->mData().ClickEmptyCanHide);
    EXPECT_EQ(Count(EventUI::InitPlatformDone), 0);
    ASSERT_TRUE(Tap(Popup()->BtnSure->node()));
    EXPECT_TRUE(Logged("退出应用"));
    EXPECT_TRUE(Eng::Platform::Get()->QuitRequested());
}

TEST_F(PlatformStartupTest, AnUndecryptablePackedConfigurationShowsTheExitPopup) {
    // Here the file exists but its text cannot be decrypted. It has to end in the same popup as a
    // missing file.
    ASSERT_TRUE(Eng::WriteFileAtomic(mAssets / "config.json", "not base64 at all!").ok());
    StartUp<InitPCPlatform>();
    Qel::MsgCenter::Instance().SendMsg(EventUI::InitPlatform);
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    EXPECT_EQ(TextOf(Popup()->node(), "TvContent"), "安装包配置不完整，请重新下载安装");
}

TEST_F(PlatformStartupTest, AnAppUpdateCopiesBothPackagesAndAdoptsThePackedConfiguration) {
    WritePacked(Config(3, 9, 4));
    WritePackedPackage("base.dat", "BASE-9");
    WritePackedPackage("read.dat", "READ-9");
    // ResVersion is 3 on both sides, while DatVersion goes from 2 to 9 and HddVersion from 1 to 4.
    // An equal resource version must therefore not keep the newer data packages from being copied.
    Install(Config(3, 2, 1));
    StartUp<TestMobilePlatform>();
    Qel::MsgCenter::Instance().SendMsg(EventUI::InitPlatform);
    auto done = Done();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(Installed("base.dat"), "BASE-9");
    EXPECT_EQ(Installed("read.dat"), "READ-9");
    EXPECT_TRUE(Logged("拷贝基础数据和阅读数据完毕"));
    auto installed = Qel::GlobalGameData::PConfigInfo();
    EXPECT_EQ(installed->DatVersion, 9);
    EXPECT_EQ(installed->ResVersion, 3);
    EXPECT_EQ(installed->HddVersion, 4);
    // The configuration in memory is dropped, so what ReadConfig returns has to come from the
    // file.
    Qel::GlobalGameData::SetPConfigInfo(nullptr);
    auto reread = Qel::GlobalGameData::Instance().ReadConfig();
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->DatVersion, 9) << "config.json holds the packed configuration";
}

TEST_F(PlatformStartupTest, ANewerInstalledConfigurationLeavesTheFilesAlone) {
    WritePacked(Config(3, 4, 0));
    WritePackedPackage("base.dat", "PACKED");
    WritePackedPackage("read.dat", "PACKED");
    // Installed 8 and 8 against packed 3 and 4: the player has downloaded newer data than the
    // package brings. Copying would put the data back to an older state.
    Install(Config(8, 8, 0));
    ASSERT_TRUE(Eng::EnsureDir(mData / "CS" / "FilesCache").ok());
    // The installed file has a text of its own, so an overwrite by "PACKED" would show.
    ASSERT_TRUE(Eng::WriteFileAtomic(mData / "CS" / "FilesCache" / "base.dat", "DOWNLOADED").ok());
    StartUp<TestMobilePlatform>();
    Qel::MsgCenter::Instance().SendMsg(EventUI::InitPlatform);
    auto done = Done();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->DatVersion, 4) << "the splash hears the packed configuration";
    EXPECT_EQ(Installed("base.dat"), "DOWNLOADED");
    EXPECT_EQ(Qel::GlobalGameData::PConfigInfo()->DatVersion, 8);
}

TEST_F(PlatformStartupTest, UnreadablePackedPackagesShowTheDataCheckPopup) {
    WritePacked(Config(1, 5, 0));
    WritePackedPackage("base.dat", "BASE");  // read.dat is missing
    Install(Config(0, 0, 0));
    StartUp<TestMobilePlatform>();
    Qel::MsgCenter::Instance().SendMsg(EventUI::InitPlatform);
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    EXPECT_EQ(TextOf(Popup()->node(), "TvContent"), "安装包数据校验失败，请重新安装");
    EXPECT_TRUE(Logged("加载文件错误："));
    EXPECT_EQ(Count(EventUI::InitPlatformDone), 0);
    // The configuration must not be adopted when a package fails to copy. The installed DatVersion
    // stays 0, still below the packed 5, so the data is not passed off as up to date.
    EXPECT_EQ(Qel::GlobalGameData::PConfigInfo()->DatVersion, 0);
}

TEST_F(PlatformStartupTest, APackageNameLeavingTheFilesCacheIsRefused) {
    // From mAssets/CS/FilesCache the name "../../escaped.dat" leads to mAssets/escaped.dat, and on
    // the installed side to mData/escaped.dat. The next lines create that source file and a good
    // read.dat, so the popup can be due only to the name and not to a missing file.
    WritePacked(Config(1, 5, 0, "../../escaped.dat", "read.dat"));
    ASSERT_TRUE(Eng::WriteFileAtomic(mAssets / "escaped.dat", "X").ok());
    WritePackedPackage("read.dat", "READ");
    Install(Config(0, 0, 0));
    StartUp<TestMobilePlatform>();
    Qel::MsgCenter::Instance().SendMsg(EventUI::InitPlatform);
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    EXPECT_EQ(TextOf(Popup()->node(), "TvContent"), "安装包数据校验失败，请重新安装");
    EXPECT_FALSE(std::filesystem::exists(mData / "escaped.dat"));
    EXPECT_EQ(Count(EventUI::InitPlatformDone), 0);
}

TEST_F(PlatformStartupTest, AnUnpackedUpdateIsAdopted) {
    StartUp<TestMobilePlatform>();
    // The message brings the new configuration itself, so neither packed files nor InitPlatform
    // are needed. The result is checked without a frame in between: adopting it and sending
    // InitPlatformDone both happen inside SendMsg.
    Qel::UIMsg msg(EventUI::UIUnZipResAssetDone, std::make_shared<JPackConfigInfo>(Config(11, 12, 13)));
    Qel::MsgCenter::Instance().SendMsg(msg);
    EXPECT_EQ(Count(EventUI::InitPlatformDone), 1);
    EXPECT_EQ(Qel::GlobalGameData::PConfigInfo()->ResVersion, 11);
    EXPECT_TRUE(Logged("解压更新："));
}

TEST_F(PlatformStartupTest, OnlyTheStartUpOfThisPlatformStays) {
    Platform::CreatePlatformObjects();
    // The start-up that does not belong to this platform is removed again; the frames let that
    // take effect before the components are looked up.
    Step(2);
    Eng::Node* startup = nullptr;
    for (Eng::Node* root : Eng::SceneTree::Roots())
        if (root->Name() == "PlatformStartup") startup = root;
    ASSERT_NE(startup, nullptr);
    EXPECT_NE(startup->GetComponent<InitPCPlatform>(), nullptr);
    EXPECT_EQ(startup->GetComponent<Common::Platform::InitAndroidPlatform>(), nullptr);
    EXPECT_EQ(CountLogged("开始执行：RegisterEvent：EventUI.InitPlatform"), 1)
        << "the removed one never starts";
    // One receiver means one answer: with two start-ups listening, InitPlatform would be handled
    // twice.
    EXPECT_EQ(Qel::MsgCenter::Instance().ReceiverCount(EventUI::InitPlatform), 1);
}

TEST_F(PlatformStartupTest, WindowModeIsSixteenByNineAtFourFifthsOfTheScreen) {
    // The screen is 1920 by 1080, as the full-screen case below shows. Four fifths of 1920 is
    // 1536, and 1536 * 9 / 16 is 864.
    InitPCPlatform::ChangeWindow(true);
    auto mode = Eng::Platform::Get()->LastWindowMode();
    EXPECT_EQ(mode.width, 1536);
    EXPECT_EQ(mode.height, 864);
    EXPECT_FALSE(mode.fullScreen);
    InitPCPlatform::ChangeWindow(false);
    mode = Eng::Platform::Get()->LastWindowMode();
    EXPECT_EQ(mode.width, 1920);
    EXPECT_EQ(mode.height, 1080);
    EXPECT_TRUE(mode.fullScreen);
}

TEST_F(PlatformStartupTest, NoScreenResolutionLeavesTheWindowAlone) {
    struct NoScreen : Eng::PlatformServices {
        int HardwareWidth() const override { return 0; }
    };
    // With a width of 0 there is nothing to calculate a window from. The new service has had no
    // window mode set, so the width of 0 checked at the end means that ChangeWindow did not set
    // one.
    Eng::Platform::Set(std::make_shared<NoScreen>());
    InitPCPlatform::ChangeWindow(true);
    EXPECT_TRUE(Logged("获取屏幕分辨率为空"));
    EXPECT_EQ(Eng::Platform::Get()->LastWindowMode().width, 0);
}

TEST_F(PlatformStartupTest, StartUpSetsTheStoredWindowModeOnAPlayersWindow) {
    // The switch is static and would outlast the test, so it is put back right after the start-up
    // frame; otherwise later start-ups in the same run would change the window too.
    InitPCPlatform::ApplyWindowMode = true;
    // The stored 1 selects the window and not the full screen, which gives the 1536 wide mode
    // checked below.
    Eng::KeyValueStore::Instance().SetInt("sp_windows", 1);
    StartUp<InitPCPlatform>();
    InitPCPlatform::ApplyWindowMode = false;
    EXPECT_FALSE(Eng::Platform::Get()->LastWindowMode().fullScreen);
    EXPECT_EQ(Eng::Platform::Get()->LastWindowMode().width, 1536);
}

TEST_F(PlatformStartupTest, EscapeOpensThePauseMenuOverAPanoramaElseTheQuitPopup) {
    StartUp<InitPCPlatform>();
    // No panorama mode is installed yet, so this first Escape has to lead to the quit popup.
    app->Events().KeyDown(Eng::KeyCode::Escape);
    Step();
    auto* quit = Qel::UIManager::GetPanel<Qel::UIPopupExit>();
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(TextOf(quit->node(), "TvContent"), "是否确定退出游戏?");
    EXPECT_FALSE(quit->mData().ClickEmptyCanHide);
    ASSERT_TRUE(Tap(quit->BtnSure->node()));
    EXPECT_TRUE(Eng::Platform::Get()->QuitRequested());

    auto panorama = std::make_shared<Panorama>();
    Qel::IReadPanoramaMode::Install(panorama);
    app->Events().KeyDown(Eng::KeyCode::Escape);
    auto* esc = Qel::UIManager::GetPanel<UIEscPanel>();
    ASSERT_NE(esc, nullptr);
    ASSERT_NE(esc->data, nullptr);
    EXPECT_TRUE(esc->data->FromPanorama);
}

TEST_F(PlatformStartupTest, SpaceActsAsTheNextButtonOnlyOverTheReadingScreen) {
    StartUp<InitPCPlatform>();
    // The same key is pressed before and after the reading panel opens. The count goes from 0 to
    // 1, so the panel is what makes the difference and one press sends one message.
    app->Events().KeyDown(Eng::KeyCode::Space);
    EXPECT_EQ(Count(EventUI::UINextContClick), 0);
    Qel::UIManager::Open<UIReadPanel>();
    app->Events().KeyDown(Eng::KeyCode::Space);
    EXPECT_EQ(Count(EventUI::UINextContClick), 1);
}

// What each anti-addiction answer does.
TEST_F(PlatformStartupTest, AntiAddictionCallbackTable) {
    auto& sdk = Platform::PlatformSdk::Get();
    auto login = std::static_pointer_cast<Platform::DesktopTapLogin>(sdk.Login);
    auto anti = std::static_pointer_cast<Platform::DesktopAntiAddiction>(sdk.AntiAddiction);
    // One row of the table: the code handed in and everything it may cause. antiSuc and showLogin
    // are numbers of messages, the rest are yes or no. Each row checks all of them, so an effect
    // that should not occur fails as well.
    struct Case {
        int code;
        int antiSuc, showLogin;
        bool quits, entered, loggedOut, unknownToast;
    };
    // The code 500 is the one that marks the player as entered; 1095 sends the same message
    // without that. 1000 and 1001 cause nothing that is checked here, and 9002 quits. 1030 logs
    // out and shows the login, and 4242, standing for a code the table does not know, does the
    // same and adds the toast. It comes last, so its toast cannot still be on screen while another
    // row is checked.
    const std::vector<Case> cases = {
        {500, 1, 0, false, true, false, false},   {1095, 1, 0, false, false, false, false},
        {1000, 0, 0, false, false, false, false}, {1001, 0, 0, false, false, false, false},
        {9002, 0, 0, true, false, false, false},  {1030, 0, 1, false, false, true, false},
        {4242, 0, 1, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Starts the round with a fresh platform, since the quit asked for by 9002 would otherwise
        // still be set for 1030.
        Eng::Platform::Set(nullptr);
        counter->counts.clear();
        anti->Startup("1", true);  // clears the entered flag
        // Drops an answer that Startup may have queued; it would arrive in the Step below and mix
        // with the effects of the code under test.
        Eng::MainThreadQueue::Clear();
        // Each round signs in anew, because a code that logs out removes the token. Only with a
        // token there beforehand does its absence afterwards show a logout.
        ASSERT_NE(login->SignIn("p"), nullptr);
        Common::Platform::AntiAddictionCallback::Handle(c.code, "ex");
        EXPECT_TRUE(Logged("防沉迷回调,code:" + std::to_string(c.code) + ",ex:ex"));
        EXPECT_EQ(Count(EventUI::UIAntiSuc), c.antiSuc);
        EXPECT_EQ(Count(EventUI::UIShowLogin), c.showLogin);
        EXPECT_EQ(Eng::Platform::Get()->QuitRequested(), c.quits);
        EXPECT_EQ(anti->Entered(), c.entered);
        std::shared_ptr<Platform::TapAccessToken> token;
        login->GetCurrentAccessToken([&](auto t) { token = t; });
        EXPECT_EQ(token == nullptr, c.loggedOut);
        // The messages, the quit and the token are checked right after Handle, while the toast
        // needs a frame to appear.
        Step();
        EXPECT_EQ(ToastText() == "未知实名状态", c.unknownToast);
    }
    EXPECT_TRUE(Logged("玩家登陆后判断当前玩家可以进行游戏"));
}

// Without the desktop start-up setting up the anti-addiction layer, the home screen's
// check would never be answered and the player's data would never load.
TEST_F(PlatformStartupTest, DesktopStartUpInstallsTheAntiAddictionCallback) {
    // The start-up has to come first: it installs the callback through which the answer to Startup
    // reaches the game.
    StartUp<InitPCPlatform>();
    Platform::PlatformSdk::Get().AntiAddiction->Startup("42", true);
    EXPECT_EQ(Count(EventUI::UIAntiSuc), 0) << "answered later, not inside the call";
    ASSERT_TRUE(RunUntil([&] { return Count(EventUI::UIAntiSuc) == 1; }));
}

TEST_F(PlatformStartupTest, DesktopAntiAddictionCodeCanBeChosen) {
    StartUp<InitPCPlatform>();
    // First the stored choice alone: 1030 has to come back as a request to show the login.
    Eng::KeyValueStore::Instance().SetInt(Platform::DesktopAntiAddiction::CODE_KEY, 1030);
    Platform::PlatformSdk::Get().AntiAddiction->Startup("42", true);
    ASSERT_TRUE(RunUntil([&] { return Count(EventUI::UIShowLogin) == 1; }));
    // The stored 1030 is left in place, so both sources now disagree. 1095 leads to UIAntiSuc and
    // 1030 to UIShowLogin, so the message that arrives tells which one was used.
    setenv(Platform::DesktopAntiAddiction::CODE_ENV, "1095", 1);
    Platform::PlatformSdk::Get().AntiAddiction->Startup("42", true);
    // The result is kept so that the variable can be removed before it is checked; the choice must
    // not reach other tests, even when this one fails.
    const bool answered = RunUntil([&] { return Count(EventUI::UIAntiSuc) == 1; });
    unsetenv(Platform::DesktopAntiAddiction::CODE_ENV);
    EXPECT_TRUE(answered) << "the environment wins over the stored choice";
}

}  // namespace
