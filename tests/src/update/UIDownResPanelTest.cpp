// The update screen: the download list and its progress texts, the MD5 check, the unpack
// request, the configuration written only after the last archive, and the three failure
// popups, against the real game server's file serving and small fault servers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Platform.h"
#include "engine/io/Crypto.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Slider.h"
#include "server/GameServer.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "src/update/UIDownResPanel.h"
#include "tests/engine/io/TestHttpServer.h"
#include "tests/src/update/UpdateTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;
namespace fs = std::filesystem;

// Runs the screen together with the download manager and, where a test starts one, a game server
// on the local machine. Tests open the screen with a JResInfo, let frames run until a popup or a
// CheckUpdateAgain answer appears, and then look at the texts, the files cache and config.json.
class UIDownResPanelTest : public UpdateTestScene {
protected:
    void SetUp() override {
        // The base set-up must come first, so that the configuration is read from the directories
        // of this test.
        UpdateTestScene::SetUp();
        GlobalGameData::Instance().ReadConfig();  // a fresh data directory: 0/0/0
    }
    void TearDown() override {
        // The server's database and content lie under mRoot, so it is stopped before the base
        // class tears the scene down. Tests that use only a fault server leave mServer null.
        if (mServer) mServer->Stop();
        UpdateTestScene::TearDown();
    }

    // Serves these archives from a real game server's /files/.
    void StartGameServer(const std::vector<std::pair<std::string, std::string>>& files) {
        fs::path content = mRoot / "content";
        fs::create_directories(content / "files");
        // The content directory gets a story.json from the server test fixtures next to the files
        // folder that holds the archives.
        fs::copy_file(fs::path(QEL_SOURCE_DIR) / "tests/server/fixtures/content/story.json",
                      content / "story.json");
        for (const auto& [name, bytes] : files) Write(content / "files" / name, bytes);
        mServer = std::make_unique<Server::GameServer>();
        Server::GameServerOptions o;
        o.database = "sqlite:" + (mRoot / "server.sqlite").string();
        o.content = content;
        o.threads = 1;
        // ASSERT macros return from the enclosing function only, which is why this helper returns
        // void.
        auto st = mServer->Start(o);
        ASSERT_TRUE(st) << st.error();
    }
    // Needs StartGameServer to have run, since the base address is taken from the running server.
    std::string FileUrl(const std::string& name) const { return mServer->BaseUrl() + "/files/" + name; }

    // The returned pointer is meant for use while the screen is open. The screen closes after the
    // last archive, so tests then ask UIManager::GetPanel instead.
    UIDownResPanel* Open(std::shared_ptr<JResInfo> info) {
        auto data = std::make_shared<UIDownResPanelData>();
        data->ResInfo = std::move(info);
        data->Type = UIDownResPanelData::TYPE_DOWNLOAD;
        return UIManager::Open<UIDownResPanel>(data);
    }
    UIPopupCommon* Popup() { return UIManager::GetPanel<UIPopupCommon>(); }
    // Gives an empty text when there is no popup or no text field, so a failed expectation prints
    // a difference instead of following a null pointer.
    std::string PopupText() {
        auto* p = Popup();
        return p && p->TvContent ? p->TvContent->GetText() : "";
    }
    static std::shared_ptr<JResChildFile> DatFile(eResType type, const std::string& name) {
        auto f = std::make_shared<JResChildFile>();
        f->type = type;
        f->filename = name;
        return f;
    }
    // Every progress text the screen shows: registered after the screen, it reads the
    // text the screen has just set for each progress message.
    struct TextRecorder : IMsgReceiver {
        Eng::Ref<UIDownResPanel> panel;
        std::vector<std::string> texts;
        void ProcessMsg(int, MsgBase&) override {
            // Only a text that differs from the last one is stored, so many reports with the same
            // wording leave one entry: A, A, B, B becomes A, B.
            if (panel && panel->TvTip && (texts.empty() || texts.back() != panel->TvTip->GetText()))
                texts.push_back(panel->TvTip->GetText());
        }
    };
    // The raw bytes are compared, not parsed values, so a change in any part of the file is
    // noticed.
    std::string ConfigBytes() { return Read(mData / "config.json"); }

    std::unique_ptr<Server::GameServer> mServer;
};

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(UIDownResPanelTest, OnlyDatArchiveIsDownloadedCheckedUnpackedAndRecorded) {
    const std::string zip = Zip({{"base_3.dat", "BASE"}, {"read_3.dat", "READ"}, {"Read/", ""}});
    StartGameServer({{"dat_3.zip", zip}});
    auto info = std::make_shared<JResInfo>();
    info->dat = Record("dat_3.zip", FileUrl("dat_3.zip"), zip, eResPType::Dat, 3);
    // The type of each entry decides which configuration field receives its name: BaseDat for
    // base_3.dat and ReadDat for read_3.dat.
    info->files = {DatFile(eResType::BaseDat, "base_3.dat"), DatFile(eResType::ReadDat, "read_3.dat")};
    UIDownResPanel* panel = Open(info);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->TvTip->GetText(), "正在准备更新资源...");
    EXPECT_FLOAT_EQ(panel->SlProgress->Value(), 0);
    EXPECT_EQ(panel->DownData()[0]->ShowName, "数据包");
    EXPECT_TRUE(Logged("需要更新数据包：dat_3.zip"));

    // Stops just short of the 1.5 s delay. The recorder below is thus registered after the screen
    // but before the first progress message, and misses none.
    RunFor(1.4f);
    EXPECT_EQ(answers.Count(EventUI::UIDownloadProgress), 0) << "the download waits 1.5 s";
    TextRecorder recorder;
    recorder.panel = Eng::Ref<UIDownResPanel>(panel);
    MsgCenter::Instance().RegisterMsg(
        &recorder, std::vector<int>{EventUI::UIDownloadProgress, EventUI::UIUnZipProgress});
    ASSERT_TRUE(RunUntil([&] { return answers.Count(EventUI::CheckUpdateAgain) > 0; }));
    const auto& texts = recorder.texts;
    // The recorder is a local object whose address was given to the message center, so it is taken
    // out before it goes out of scope.
    MsgCenter::Instance().UnRegisterAll(&recorder);
    ASSERT_EQ(answers.Count(EventUI::CheckUpdateAgain), 1);
    // The messages count positions from 0, but the screen shows them from 1, so the only file
    // reads 1/1.
    EXPECT_TRUE(Contains(texts, "正在更新 1/1"));
    EXPECT_TRUE(Contains(texts, "正在解压数据包 1/1"));
    EXPECT_TRUE(Logged("收到下载完毕回调,1"));
    EXPECT_TRUE(Logged("md5检查正常，开始解压更新的资源2"));
    EXPECT_TRUE(Logged("解压返回：0,1"));
    EXPECT_TRUE(Logged("保存基础数据包名字：base_3.dat"));

    // The answer arrives before the screen is gone; one more frame lets the closing take effect.
    Step();
    EXPECT_EQ(UIManager::GetPanel<UIDownResPanel>(), nullptr) << "closed after the last archive";
    EXPECT_EQ(Read(Cache() + "base_3.dat"), "BASE");
    EXPECT_FALSE(fs::exists(Cache() + "dat_3.zip")) << "deleted after unpacking";
    // Drops the configuration held in memory, so the values below come from the file and prove
    // that it was written.
    GlobalGameData::ResetForTests();
    auto config = GlobalGameData::Instance().ReadConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->DatVersion, 3);
    // The update carried no resource archive, so this version keeps its starting value.
    EXPECT_EQ(config->ResVersion, 0);
    EXPECT_EQ(config->BaseDat, "base_3.dat");
    EXPECT_EQ(config->ReadDat, "read_3.dat");
}

TEST_F(UIDownResPanelTest, UpperCaseFilehashNeverMatchesAndEveryFileIsDeleted) {
    const std::string res = Zip({{"a.txt", "a"}}), dat = Zip({{"b.txt", "b"}});
    StartGameServer({{"res.zip", res}, {"dat.zip", dat}});
    auto info = std::make_shared<JResInfo>();
    info->res = Record("res.zip", FileUrl("res.zip"), res, eResPType::Res, 2);
    info->dat = Record("dat.zip", FileUrl("dat.zip"), dat, eResPType::Dat, 2);
    // The computed digest is in lower case and the comparison respects case, so the archive fails
    // the check although its bytes are right. The inner cast is needed because toupper is
    // undefined for negative char values.
    for (auto& c : info->dat->filehash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string before = ConfigBytes();
    Open(info);
    // The second round shows that downloading again does not help: the same digest is compared,
    // the check fails again and both files are deleted once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
        EXPECT_EQ(PopupText(), "资源文件完整性校验失败，是否重新下载？");
        EXPECT_FALSE(Popup()->mData().ClickEmptyCanHide);
        EXPECT_FALSE(fs::exists(Cache() + "res.zip")) << "the good file is deleted too";
        EXPECT_FALSE(fs::exists(Cache() + "dat.zip"));
        EXPECT_TRUE(Logged("md5校验失败：" + Cache() + "dat.zip\n" + info->dat->filehash + "-" +
                           Eng::Crypto::Md5Hex(dat)));
        ASSERT_TRUE(Tap(Popup()->BtnSure->node())) << "re-download";
        // Lets the tapped popup close. Otherwise the next wait could find the old popup and end
        // before the new download has run.
        Step();
    }
    EXPECT_EQ(ConfigBytes(), before);
    EXPECT_EQ(answers.Count(EventUI::UIUnZipResDone), 0);
    // The left button quits the game.
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    ASSERT_TRUE(Tap(Popup()->BtnCancle->node()));
    // The request is only recorded by the platform layer here, so the test can go on and check it.
    EXPECT_TRUE(Eng::Platform::Get()->QuitRequested());
}

TEST_F(UIDownResPanelTest, FilesNullChangesOnlyTheVersions) {
    JPackConfigInfo old;
    old.ResVersion = 1;
    old.BaseDat = "base_1.dat";
    old.ReadDat = "read_1.dat";
    ASSERT_TRUE(GlobalGameData::WriteConfig(old));
    // Writing the file does not stand in for loading it: the old values are read back so that the
    // update starts from them.
    GlobalGameData::Instance().ReadConfig();
    const std::string res = Zip({{"Read/bg.txt", "bg"}}), hdd = Zip({{"fix.txt", "fix"}});
    StartGameServer({{"res_2.zip", res}, {"hdd_4.zip", hdd}});
    // The files member is left unset. The update then has no names to record, and the two names of
    // the old configuration must survive.
    auto info = std::make_shared<JResInfo>();
    info->res = Record("res_2.zip", FileUrl("res_2.zip"), res, eResPType::Res, 2);
    info->hdd = Record("hdd_4.zip", FileUrl("hdd_4.zip"), hdd, eResPType::Hdd, 4);
    Open(info);
    ASSERT_TRUE(RunUntil([&] { return answers.Count(EventUI::CheckUpdateAgain) > 0; }));
    auto unzip = answers.Of(EventUI::UIUnZipProgress);
    ASSERT_FALSE(unzip.empty());
    // The first and last tips show the order: the resource archive is unpacked before the fix
    // archive.
    EXPECT_EQ(unzip.front().tip, "资源包");
    EXPECT_EQ(unzip.back().tip, "修复包");
    EXPECT_TRUE(Logged("解压返回：0,2"));
    GlobalGameData::ResetForTests();
    auto config = GlobalGameData::Instance().ReadConfig();
    EXPECT_EQ(config->ResVersion, 2);
    EXPECT_EQ(config->HddVersion, 4);
    // No data archive was part of this update, so its version stays as it was.
    EXPECT_EQ(config->DatVersion, 0);
    EXPECT_EQ(config->BaseDat, "base_1.dat");
    EXPECT_EQ(config->ReadDat, "read_1.dat");
}

TEST_F(UIDownResPanelTest, UnpackErrorLeavesConfigUnwrittenAndOnlyQuits) {
    const std::string good = Zip({{"a.txt", "a"}});
    const std::string damaged = std::string(300, 'z');  // right digest, not an archive
    StartGameServer({{"res.zip", good}, {"dat.zip", damaged}});
    auto info = std::make_shared<JResInfo>();
    info->res = Record("res.zip", FileUrl("res.zip"), good, eResPType::Res, 5);
    // The record is made from the damaged bytes themselves, so the integrity check passes and the
    // error can only come from unpacking.
    info->dat = Record("dat.zip", FileUrl("dat.zip"), damaged, eResPType::Dat, 5);
    const std::string before = ConfigBytes();
    // If the file did not exist, the comparison further down would match two empty strings and
    // prove nothing.
    ASSERT_FALSE(before.empty());
    Open(info);
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix. The rest of the message varies.
    EXPECT_EQ(PopupText().rfind("解压资源包失败，错误信息：获取文件失败: ", 0), 0u) << PopupText();
    EXPECT_NE(PopupText().find("，请退出重试"), std::string::npos);
    // With the left button hidden only BtnSure remains, and here it quits. In the integrity popup
    // the same button starts a new download.
    EXPECT_FALSE(Popup()->BtnCancle->node()->ActiveSelf());
    EXPECT_FALSE(Popup()->mData().ClickEmptyCanHide);
    // One archive succeeded and the configuration is still untouched: no version is recorded until
    // the last archive is done.
    EXPECT_EQ(answers.Count(EventUI::UIUnZipResDone), 1) << "the first archive was unpacked";
    EXPECT_EQ(ConfigBytes(), before);
    EXPECT_EQ(answers.Count(EventUI::CheckUpdateAgain), 0);
    ASSERT_TRUE(Tap(Popup()->BtnSure->node()));
    EXPECT_TRUE(Eng::Platform::Get()->QuitRequested());
}

// Refuses writes past a few bytes while held (a full disk, as far as the writer can tell).
struct FileSizeLimit {
    rlimit old{};
    // The limit applies to every file the process writes, not just to config.json, so it should be
    // held as briefly as possible.
    explicit FileSizeLimit(rlim_t bytes) {
        // By default this signal ends the process. When it is ignored, the write fails with an
        // error that the code under test can report.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise
        // the soft one again in the destructor.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// Turns the limit on when the last archive reports its end, just before the screen writes.
struct LimitAtUnzipEnd : IMsgReceiver {
    std::unique_ptr<FileSizeLimit> limit;
    void ProcessMsg(int, MsgBase& msg) override {
        auto* p = dynamic_cast<MsgDownProgress*>(&msg);
        // The !limit test keeps a second report of 1 from building another object, which would
        // save the lowered limit as the old one and later restore that. Progress is counted per
        // archive, so this marks the end of the pass only when there is a single archive.
        if (p && p->Progress >= 1 && !limit) limit = std::make_unique<FileSizeLimit>(16);
    }
};

TEST_F(UIDownResPanelTest, ConfigWriteFailureShowsTheUnpackErrorAndKeepsTheOldConfig) {
    const std::string res = Zip({{"a.txt", "a"}});
    StartGameServer({{"res.zip", res}});
    auto info = std::make_shared<JResInfo>();
    info->res = Record("res.zip", FileUrl("res.zip"), res, eResPType::Res, 7);
    const std::string before = ConfigBytes();
    LimitAtUnzipEnd limiter;
    MsgCenter::Instance().RegisterMsg(&limiter, EventUI::UIUnZipProgress);
    Open(info);
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    // Lifted before the checks, because the limit would also hit test output that goes to a file.
    limiter.limit.reset();
    EXPECT_EQ(PopupText().rfind("解压资源包失败，错误信息：", 0), 0u) << PopupText();
    // This is the system's text for EFBIG, so the popup must pass on the reason of the failed
    // write.
    EXPECT_NE(PopupText().find("File too large"), std::string::npos)
        << "the system's message: " << PopupText();
    EXPECT_EQ(ConfigBytes(), before);
    // The file and the copy in memory must agree after the failure. Version 7 must not be in force
    // when it could not be saved.
    EXPECT_EQ(GlobalGameData::PConfigInfo()->ResVersion, 0) << "the configuration in force is unchanged";
    EXPECT_EQ(answers.Count(EventUI::CheckUpdateAgain), 0);
    MsgCenter::Instance().UnRegisterAll(&limiter);
}

TEST_F(UIDownResPanelTest, DownloadErrorOffersRetryWithTheSameList) {
    Eng::Test::TestHttpServer fault;
    const std::string body = Zip({{"x.txt", "x"}});
    auto info = std::make_shared<JResInfo>();
    // Nothing has been set for /x.zip yet, so the first request gets a 404.
    info->res = Record("x.zip", fault.Url("/x.zip"), body, eResPType::Res, 2);
    Open(info);
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    EXPECT_EQ(PopupText(), "下载发生错误，错误信息：HTTP 404。是否重试？");
    EXPECT_FALSE(Popup()->mData().ClickEmptyCanHide);
    // The content must be in place before the tap, since the tap starts the new pass.
    fault.SetContent("/x.zip", body);
    ASSERT_TRUE(Tap(Popup()->BtnSure->node()));
    ASSERT_TRUE(RunUntil([&] { return answers.Count(EventUI::CheckUpdateAgain) > 0; }));
    // One request for the failed attempt and one for the retry, so nothing was repeated without
    // the player's consent.
    EXPECT_EQ(fault.RequestCount(), 2);
}

TEST_F(UIDownResPanelTest, FaultyServersEndInTheIntegrityPopupAndARetryFetchesTheFileAnew) {
    const std::string body = Zip({{"big.txt", std::string(50000, 'q')}, {"small.txt", "s"}});
    struct Case {
        const char* name;
        // Applied after the correct content has been set, so a case can replace that content or
        // only change how it is served.
        std::function<void(Eng::Test::TestHttpServer&)> fault;
        bool partialFirst;  // a 40 % temporary file is there before the pass
    } cases[] = {
        {"ignores Range", [](auto& s) { s.SetIgnoreRanges(true); }, true},
        {"serves a different file",
         [&](auto& s) {
             s.SetContent("/a.zip", Zip({{"other.txt", "other"}}));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Eng::Test::TestHttpServer fault;
        fault.SetContent("/a.zip", body);
        c.fault(fault);
        answers.seen.clear();
        // With 40 % on disk and a server that sends everything, the file grows to about 140 % of
        // its proper size and its digest cannot match.
        if (c.partialFirst) Write(Cache() + "temp_a.zip", body.substr(0, body.size() * 4 / 10));
        auto info = std::make_shared<JResInfo>();
        info->res = Record("a.zip", fault.Url("/a.zip"), body, eResPType::Res, 3);
        Open(info);
        ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
        EXPECT_EQ(PopupText(), "资源文件完整性校验失败，是否重新下载？");
        EXPECT_FALSE(fs::exists(Cache() + "a.zip"));
        // The server mends its ways; the retry downloads the whole file again.
        fault.SetIgnoreRanges(false);
        fault.SetContent("/a.zip", body);
        ASSERT_TRUE(Tap(Popup()->BtnSure->node()));
        ASSERT_TRUE(RunUntil([&] { return answers.Count(EventUI::CheckUpdateAgain) > 0; }));
        // A Range from 0 shows that no part of the rejected file was kept. Resuming on top of bad
        // bytes would fail the check again.
        EXPECT_EQ(fault.Requests().back().Header("Range"), "bytes=0-");
        EXPECT_EQ(Read(Cache() + "small.txt"), "s");
        // Lets the screen of this case close before the next case opens its own.
        Step();
    }
}

TEST_F(UIDownResPanelTest, TamperedArchiveIsRefusedWholeWithTheUnpackErrorPopup) {
    const std::string evil = Zip({{"fine.txt", "fine"}, {"../../outside.txt", "evil"}});
    StartGameServer({{"evil.zip", evil}});
    auto info = std::make_shared<JResInfo>();
    // The digest belongs to this very archive, so the integrity check accepts it and only the
    // check of entry names during unpacking stops it.
    info->res = Record("evil.zip", FileUrl("evil.zip"), evil, eResPType::Res, 9);
    const std::string before = ConfigBytes();
    Open(info);
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    EXPECT_EQ(PopupText().rfind("解压资源包失败，错误信息：", 0), 0u);
    EXPECT_NE(PopupText().find("refused archive"), std::string::npos) << PopupText();
    EXPECT_FALSE(fs::exists(Cache() + "fine.txt"));
    // Two levels above the files cache is mData, which is where the second entry would have been
    // written.
    EXPECT_FALSE(fs::exists(mData / "outside.txt"));
    EXPECT_EQ(ConfigBytes(), before);
}

TEST_F(UIDownResPanelTest, PackedArchiveIsUnpackedIntoTheLanguageFolderAndTheScreenCloses) {
    // The entry names its own FilesCache folder, because this archive is unpacked into the
    // language folder CS, one level above the target of downloaded archives.
    Write(mAssets / "CS.zip", Zip({{"FilesCache/base_1.dat", "BASE"}}));
    auto data = std::make_shared<UIDownResPanelData>();
    data->Type = UIDownResPanelData::TYPE_ASSET;
    data->ConfigInfo = std::make_shared<JPackConfigInfo>();
    ASSERT_NE(UIManager::Open<UIDownResPanel>(data), nullptr);
    // Packed archives are answered with their own done and error messages, separate from those for
    // downloaded ones.
    ASSERT_TRUE(RunUntil([&] { return answers.Count(EventUI::UIUnZipResAssetDone) > 0; }));
    Step();
    EXPECT_EQ(UIManager::GetPanel<UIDownResPanel>(), nullptr);
    EXPECT_EQ(Read(mData / "CS" / "FilesCache" / "base_1.dat"), "BASE");
    EXPECT_TRUE(fs::exists(mAssets / "CS.zip")) << "the packed archive is kept";
    EXPECT_EQ(answers.Of(EventUI::UIUnZipProgress).back().tip, "CS");

    // Without the packed archive: the unpack-error popup.
    fs::remove(mAssets / "CS.zip");
    // Removes the answers of the successful run, so the error counted below belongs to the second
    // opening.
    answers.seen.clear();
    UIManager::Open<UIDownResPanel>(data);
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }));
    EXPECT_EQ(answers.Count(EventUI::UIUnZipResAssetError), 1);
    EXPECT_EQ(PopupText().rfind("解压资源包失败，错误信息：获取文件失败: ", 0), 0u) << PopupText();
}

}  // namespace
}  // namespace QelTest
