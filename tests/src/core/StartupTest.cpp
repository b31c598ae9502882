// Start-up: the order of the sequence, first-start defaults, the package configuration
// file, the parsing of the data packages, and the path table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/KeyValueStore.h"
#include "engine/io/Paths.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "src/core/Constant.h"
#include "src/core/GameEntry.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/LanguageTxt.h"
#include "src/core/SPUtils.h"
#include "src/core/StartupHooks.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/RecordJson.h"
#include "tests/engine/io/FileSizeLimit.h"
#include "tests/engine/io/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty data folder, an empty settings store, fresh game data and no start-up
// hooks, and collects the log lines. The temporary root and the store file are shared by the whole
// suite, so anything kept in them must be cleared in SetUp.
class StartupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rootDir = std::make_unique<Eng::Test::TempDir>("startup");
        root = rootDir->path();
        // Set once before the first test uses the store, because all tests share the same
        // instance.
        Eng::KeyValueStore::SetDefaultPath(root / "prefs.sqlite3");
    }
    static void TearDownTestSuite() { rootDir.reset(); }

    void SetUp() override {
        Eng::Time::Reset();
        // Named after the running test, then removed and created again, so no config file or
        // package of another test can be found in it.
        dataDir = root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        Eng::Paths::SetDataDir(dataDir);
        Eng::Paths::SetAssetsDir(root / "assets");
        // Called without arguments, so the data and assets directories have to be set before it.
        GlobalPath::InitPath();
        // Without this the settings of an earlier test would remain, and the first-start defaults
        // could not be observed.
        Eng::KeyValueStore::Instance().DeleteAll();
        (void)Eng::KeyValueStore::Instance().Save();
        Qel::GlobalGameData::ResetForTests();
        // Follows the reset, so that the game data has a context to work with again.
        Qel::GlobalGameData::InstallDataContext();
        // Empties the hooks, so each test installs only those it wants to watch.
        Qel::StartupHooks::Get() = {};
        Qel::JLog::OpenLog = true;
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        Eng::Log::SetSink(
            [this](Eng::LogLevel, std::string_view line) {
                std::lock_guard lock(mutex);
                lines.emplace_back(line);
            },
            false);
    }
    void TearDown() override {
        // Comes first, so later steps of the tear-down no longer write into lines.
        Eng::Log::SetSink(nullptr);
        Eng::Paths::Reset();
        Qel::JLog::OpenLog = false;
        Qel::StartupHooks::Get() = {};
        Eng::SceneTree::DestroyAll();
    }

    // True when a collected line contains the text; a match inside a longer line is enough, so
    // prefixes such as "初始化基本数据失败:" work.
    bool Logged(const std::string& text) {
        std::lock_guard lock(mutex);
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // Writes a package as encrypted text followed by a line break, the same form the config file
    // has. It uses the key the game data reads with, so the content can be decrypted again.
    static void WriteEncrypted(const fs::path& path, const std::string& json) {
        std::ofstream(path, std::ios::binary) << AesEncryptUtil::Encrypt(json, AesEncryptUtil::Key) << "\n";
    }

    static inline std::unique_ptr<Eng::Test::TempDir> rootDir;  // removed after the suite
    static inline fs::path root;                                // its path
    fs::path dataDir;
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_F(StartupTest, SequenceRunsInOrderAndStartsOneFrameLater) {
    std::vector<std::string> calls;
    // A reference to the shared hooks, so the assignments below are what GameEntry will call.
    auto& hooks = Qel::StartupHooks::Get();
    hooks.SetTargetFrameRate = [&](int fps) { calls.push_back("fps " + std::to_string(fps)); };
    hooks.SilenceFrameworkLog = [&] { calls.push_back("silence"); };
    hooks.CreateBridge = [&] { calls.push_back("bridge"); };
    hooks.RegisterResourceCreator = [&](const std::string& tag) { calls.push_back("creator " + tag); };
    hooks.InitResourceFramework = [&] { calls.push_back("reskit"); };
    hooks.SetServerAddr = [&](const std::string& addr) { calls.push_back("server " + addr); };
    hooks.SetLineId = [&](int id) { calls.push_back("line " + std::to_string(id)); };
    hooks.SetDebugMode = [&](int d) { calls.push_back("debug " + std::to_string(d)); };
    hooks.InitTweens = [&] { calls.push_back("tweens"); };
    hooks.SetMultiTouch = [&](bool on) { calls.push_back(on ? "multitouch on" : "multitouch off"); };
    // Only the place in the sequence matters here; the values are checked in the first-start test.
    hooks.SetAudioVolumes = [&](float m, float s) {
        calls.push_back("volumes");
        (void)m;
        (void)s;
    };
    hooks.SetTextSpeed = [&](int ms) { calls.push_back("speed " + std::to_string(ms)); };
    hooks.OpenPanel = [&](const std::string& name) { calls.push_back("open " + name); };

    Eng::App app;
    // Adding the component already runs the first part of the start-up: the frame rate, log,
    // bridge and resource hooks are called before any Step.
    app.Root().RootNode()->CreateChild("entry")->AddComponent<Qel::GameEntry>();
    const std::vector<std::string> onCreate = {"fps 60",          "silence",      "bridge",
                                               "creator spine",   "creator text", "creator audioclip",
                                               "creator texture", "reskit"};
    EXPECT_EQ(calls, onCreate);

    // One frame runs the rest, in which the server, tweens, volumes and text speed are set before
    // the splash panel is opened.
    app.Step(1);
    // Starts from the creation calls, so the comparison also shows that none of them is repeated
    // in the next frame.
    std::vector<std::string> expected = onCreate;
    for (const char* c : {"server http://127.0.0.1:7000/api/v1", "line 28", "debug 0", "tweens",
                          "multitouch off", "volumes", "speed 50", "open UISplashPanel"})
        expected.push_back(c);
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(Logged("初始化ResKit.Init()"));
    EXPECT_TRUE(Logged("开始打开闪屏"));
    // 1 goes with the default login mode, Chl; the Account mode in a later test gives 0.
    EXPECT_EQ(Qel::Constant::LoginMode, 1);
}

TEST_F(StartupTest, FirstStartStoresDefaultsAndInitMapDataFindsNoPackage) {
    // Counts across both starts of this test: the first start must set the volumes, the second
    // must not.
    int volumeCalls = 0;
    Qel::StartupHooks::Get().SetAudioVolumes = [&](float music, float sound) {
        ++volumeCalls;
        EXPECT_FLOAT_EQ(music, 0.3f);
        EXPECT_FLOAT_EQ(sound, 0.8f);
    };
    // Does nothing, so the start-up can reach its last step without a real panel.
    Qel::StartupHooks::Get().OpenPanel = [](const std::string&) {};
    {
        // The inner scope ends the app before the stored results are read.
        Eng::App app;
        app.Root().RootNode()->CreateChild("entry")->AddComponent<Qel::GameEntry>();
        app.Step(1);
    }
    EXPECT_TRUE(Logged("配置参数为空，使用默认参数"));
    // The developer configuration was stored with its defaults.
    auto& store = Eng::KeyValueStore::Instance();
    // The setting is stored encrypted, so it has to be decrypted before it can be parsed; both
    // steps can fail and are asserted before use.
    auto stored = AesEncryptUtil::Decrypt(store.GetString("InnerSettingInfo"), AesEncryptUtil::Key);
    ASSERT_TRUE(stored.ok());
    auto info = Qel::RecordJson::FromJson<Qel::InnerSettingInfo>(*stored);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->ServerType, Qel::eServerType::Out);
    EXPECT_EQ(info->LineID, 28);
    EXPECT_EQ(info->LoginMode, Qel::eLoginMode::Chl);
    // The fallback is 1, so reading 0 proves that the value was really stored.
    EXPECT_EQ(store.GetInt("sp_first_open", 1), 0);

    // "config.json" holds versions 0 and no package names.
    ASSERT_TRUE(fs::exists(dataDir / "config.json"));
    auto config = Qel::GlobalGameData::PConfigInfo();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->ResVersion, 0);
    EXPECT_EQ(config->DatVersion, 0);
    EXPECT_EQ(config->BaseDat, "");
    // Fails because the default configuration names no base package, so there is no path to read.
    EXPECT_FALSE(Qel::GlobalGameData::Instance().InitMapData());
    EXPECT_TRUE(Logged("初始化基础数据包失败，找不到路径"));

    // A second start does not touch the volumes again.
    Qel::SPUtils::ResetCache();
    // With the cache dropped, Init has to go back to the store, where sp_first_open is now 0. The
    // volume hook is still installed, so a second call would raise the count to 2.
    Qel::GlobalGameData::Instance().Init();
    EXPECT_EQ(volumeCalls, 1);
}

TEST_F(StartupTest, StoredDiyServerTypeChoosesTheTypedAddress) {
    Qel::InnerSettingInfo info;
    // Diy makes the start-up use DiyServerAddr in place of the default address seen in the
    // sequence test.
    info.ServerType = Qel::eServerType::Diy;
    info.DiyServerAddr = "http://127.0.0.1:9999/api/v1";
    info.LineID = 7;
    info.LoginMode = Qel::eLoginMode::Account;
    // Saved before the entry is created, then the cache is reset, so the start-up has to read the
    // values back from the store.
    info.Save();
    Qel::SPUtils::ResetCache();

    std::string addr;
    int line = 0;
    Qel::StartupHooks::Get().SetServerAddr = [&](const std::string& a) { addr = a; };
    Qel::StartupHooks::Get().SetLineId = [&](int l) { line = l; };
    Qel::StartupHooks::Get().OpenPanel = [](const std::string&) {};
    Eng::App app;
    app.Root().RootNode()->CreateChild("entry")->AddComponent<Qel::GameEntry>();
    app.Step(1);
    EXPECT_EQ(addr, "http://127.0.0.1:9999/api/v1");
    EXPECT_EQ(line, 7);
    EXPECT_EQ(Qel::Constant::LoginMode, 0);
    // LoginMode is global and TearDown does not restore it, so it is put back to the default by
    // hand; other tests expect 1.
    Qel::Constant::LoginMode = 1;
}

TEST_F(StartupTest, TextSpeedMapsSliderPositionToTypingDelay) {
    Eng::KeyValueStore::Instance().SetInt("sp_text_speed", 80);
    // A value the mapping is not expected to give, so a hook that never runs is noticed.
    int ms = -1;
    Qel::StartupHooks::Get().SetTextSpeed = [&](int v) { ms = v; };
    Qel::GlobalGameData::Instance().Init();
    // A higher slider position means a shorter delay: 80 gives 20 ms, while the default start-up
    // gives 50.
    EXPECT_EQ(ms, 20);
}

TEST_F(StartupTest, WrittenConfigReadsBackEqual) {
    Qel::JPackConfigInfo written;
    written.ResVersion = 3;
    written.DatVersion = 5;
    written.HddVersion = 1;
    // Does not fit in 32 bits, so the size must stay 64 bits wide all the way through the JSON
    // text and back.
    written.AllResSize = 123456789012;
    written.MD5 = "abc";
    written.BaseDat = "base.dat";
    written.ReadDat = "read.dat";
    ASSERT_TRUE(Qel::GlobalGameData::WriteConfig(written).ok());
    EXPECT_TRUE(Logged("创建配置文件：" + Qel::GlobalGameData::GetOriginConfigFilePath()));
    auto read = Qel::GlobalGameData::Instance().ReadConfig();
    ASSERT_TRUE(read);
    // Comparing the JSON texts covers each stored field at once, including those not set here.
    EXPECT_EQ(Qel::RecordJson::ToJson(*read), Qel::RecordJson::ToJson(written));
    // One line: the encrypted text and a line break.
    std::ifstream in(dataDir / "config.json", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Works because encrypting the same text with the same key gives the same result, so the file
    // can be compared whole.
    EXPECT_EQ(text, AesEncryptUtil::Encrypt(Qel::RecordJson::ToJson(written), AesEncryptUtil::Key) + "\n");
}

TEST_F(StartupTest, UnreadableConfigKeepsThePreviousOne) {
    Qel::JPackConfigInfo good;
    good.DatVersion = 9;
    ASSERT_TRUE(Qel::GlobalGameData::WriteConfig(good).ok());
    // This read is what makes version 9 the previous configuration; the failed reads below must
    // fall back to it.
    ASSERT_TRUE(Qel::GlobalGameData::Instance().ReadConfig());
    // Each text breaks a different step of the reading: the base64 form, the key, and the JSON
    // inside correctly encrypted text.
    for (const std::string& bad :
         std::vector<std::string>{"not base64 !!", AesEncryptUtil::Encrypt("{}", "another key 1234"),
                                  AesEncryptUtil::Encrypt("{not json", AesEncryptUtil::Key)}) {
        // The temporary stream is closed at the end of the statement, so the bad text is on disk
        // before ReadConfig opens the file.
        std::ofstream(dataDir / "config.json", std::ios::binary) << bad;
        auto kept = Qel::GlobalGameData::Instance().ReadConfig();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->DatVersion, 9) << bad;
    }
}

TEST_F(StartupTest, FailedConfigWriteIsReportedAndKeepsTheOldFile) {
    Qel::JPackConfigInfo first;
    first.ResVersion = 1;
    ASSERT_TRUE(Qel::GlobalGameData::WriteConfig(first).ok());
    const fs::path config = dataDir / "config.json";
    auto contents = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // Sorted because a directory iterator gives its entries in no fixed order, and two listings
    // are compared later.
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dataDir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The content and the file list are taken before the failing write, so both can be compared
    // with what it leaves behind.
    const std::string before = contents(config);
    const std::vector<std::string> filesBefore = listing();

    // The second write goes to the same file, in a child process whose file-size limit
    // makes it fail part-way, as a full disk would.
    Qel::JPackConfigInfo second;
    second.ResVersion = 2;
    // 1 << 16 is 65536 characters, far above the limit of 4096 bytes, so the write cannot
    // complete.
    second.MD5 = std::string(1 << 16, 'm');
    // The check runs inside the child, so its outcome comes back only as an exit code: 0 when the
    // failure was both returned and logged, 1 when success was reported, 2 when the log line is
    // absent.
    const int code = Eng::Test::ExitCodeUnderFileSizeLimit(4096, [&] {
        const bool failed = !Qel::GlobalGameData::WriteConfig(second).ok();
        return !failed ? 1 : Logged("写入配置文件失败") ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "1: reported success, 2: the failure was not logged";
    // Compared inside EXPECT_TRUE so that a mismatch does not print the long encrypted texts.
    EXPECT_TRUE(contents(config) == before) << "the old file was overwritten";
    EXPECT_EQ(listing(), filesBefore) << "no temporary file is left behind";
    // Reads the file again after the failed write: it must still parse and give the first version,
    // not the second.
    auto kept = Qel::GlobalGameData::Instance().ReadConfig();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ResVersion, 1);
}

TEST_F(StartupTest, InitMapDataParsesBothPackages) {
    fs::path cache = GlobalPath::GetLocalResFileCachePath(false);
    WriteEncrypted(cache / "base.dat", R"({"roles":[{"roleid":5,"rolename":"林"}]})");
    WriteEncrypted(cache / "read.dat", R"({"chapters":[]})");
    Qel::JPackConfigInfo config;
    config.BaseDat = "base.dat";
    config.ReadDat = "read.dat";
    // Sets the configuration directly, so this test does not depend on config.json being written
    // and read.
    Qel::GlobalGameData::SetPConfigInfo(std::make_shared<Qel::JPackConfigInfo>(config));
    EXPECT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    EXPECT_TRUE(Logged("初始化基本数据成功"));
    EXPECT_TRUE(Logged("初始化阅读数据成功"));
    // A true result is not enough: both parsed objects must also be available to the rest of the
    // game.
    ASSERT_NE(Qel::GlobalGameData::MapsData(), nullptr);
    ASSERT_NE(Qel::GlobalGameData::MapsReadData(), nullptr);
}

TEST_F(StartupTest, BrokenPackagesFailInitMapData) {
    fs::path cache = GlobalPath::GetLocalResFileCachePath(false);
    struct Case {
        const char* name;
        // Empty means that no file is written at all, which is the missing case.
        std::string baseText;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"missing", "", "初始化基本数据失败:"},
        {"not base64", "%%%%", "初始化基本数据失败:"},
        {"other key", AesEncryptUtil::Encrypt("{}", "0123456789abcdef"), "初始化基本数据失败:"},
        {"not json", AesEncryptUtil::Encrypt("{\"roles\":[", AesEncryptUtil::Key), "初始化基本数据失败:"},
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole table, so the game data is reset for each case; a result
        // from an earlier one could otherwise hide a failure.
        Qel::GlobalGameData::ResetForTests();
        Qel::GlobalGameData::InstallDataContext();
        // Removes the previous case's file; removing a file that is not there is not an error.
        fs::remove(cache / "base.dat");
        if (!c.baseText.empty()) std::ofstream(cache / "base.dat", std::ios::binary) << c.baseText;
        Qel::JPackConfigInfo config;
        config.BaseDat = "base.dat";
        config.ReadDat = "read.dat";
        Qel::GlobalGameData::SetPConfigInfo(std::make_shared<Qel::JPackConfigInfo>(config));
        // The cases expect the same message, so old lines are dropped to make sure this case
        // logged it.
        lines.clear();
        EXPECT_FALSE(Qel::GlobalGameData::Instance().InitMapData()) << c.name;
        EXPECT_TRUE(Logged(c.log)) << c.name;
        // A failed package must leave no half-filled data behind.
        EXPECT_EQ(Qel::GlobalGameData::MapsData(), nullptr) << c.name;
    }
}

TEST_F(StartupTest, UserIdIsEmptyBeforeLogin) {
    // Before login there is no user record, and the id is an empty string rather than "0".
    EXPECT_EQ(Qel::GlobalGameData::GetUserId(), "");
    auto user = std::make_shared<Qel::JUserInfo>();
    user->uid = 42;
    Qel::GlobalGameData::TempData()->UserInfo = user;
    EXPECT_EQ(Qel::GlobalGameData::GetUserId(), "42");
    // Drops the whole temporary data, not just the user, and the id must still come back empty.
    Qel::GlobalGameData::SetTempData(nullptr);
    EXPECT_EQ(Qel::GlobalGameData::GetUserId(), "");
}

TEST_F(StartupTest, LanguageFolders) {
    EXPECT_EQ(Qel::LanguageTxt::Get(10), "EN");
    EXPECT_EQ(Qel::LanguageTxt::Get(40), "CS");
    EXPECT_EQ(Qel::LanguageTxt::Get(41), "CT");
    // An unknown language gives an empty folder name and a log line instead of falling back to a
    // known language.
    EXPECT_EQ(Qel::LanguageTxt::Get(99), "");
    EXPECT_TRUE(Logged("enter undefine language==99"));
}

TEST_F(StartupTest, PathTable) {
    const std::string dir = (root / "paths").string();  // absolute: starts with '/'
    // Replaces the paths from SetUp. The data path is given with a closing slash and the assets
    // path without one; both are expected back with exactly one.
    GlobalPath::InitPath(dir + "/data/", dir + "/assets");
    EXPECT_EQ(GlobalPath::GetDataDirectoryPath(false), dir + "/data/");
    EXPECT_EQ(GlobalPath::GetLocalResPath(true), "file://" + dir + "/data/");
    EXPECT_EQ(GlobalPath::DataLanguageDirectory(), dir + "/data/CS/");
    EXPECT_EQ(GlobalPath::GetDataFilesCachePath(false), dir + "/data/CS/FilesCache/");
    // The cache folder is expected on disk by now, although this test never creates it.
    EXPECT_TRUE(fs::is_directory(dir + "/data/CS/FilesCache"));
    EXPECT_EQ(GlobalPath::GetLocalResFileCachePath(true), "file://" + dir + "/data/CS/FilesCache/");
    EXPECT_EQ(GlobalPath::GetAssetsPath(true), dir + "/assets/");
    EXPECT_EQ(GlobalPath::AeetsLanguageDirectory(), dir + "/assets/CS/");
    EXPECT_EQ(GlobalPath::GetAssetsFilesCachePath(true), dir + "/assets/CS/FilesCache/");
    // The archive lies next to the language folder and carries its name, not inside it.
    EXPECT_EQ(GlobalPath::FilesCacheFullPath(), dir + "/data/CS.zip");
    EXPECT_EQ(GlobalPath::GetLanguageFileCacheName(), "CS/FilesCache/");
}

}  // namespace
