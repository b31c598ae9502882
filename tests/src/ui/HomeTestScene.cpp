// HomeTestScene: set-up of the home screen and chapter list tests.
#include "tests/src/ui/HomeTestScene.h"

#include <unistd.h>

#include <fstream>
#include <random>

#include "engine/core/Platform.h"
#include "engine/io/KeyValueStore.h"
#include "engine/io/Paths.h"
#include "engine/media/Audio.h"
#include "engine/scene/Node.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/InnerSettingInfo.h"
#include "src/net/Api.h"
#include "src/net/NetworkService.h"
#include "src/res/media/QelAudio.h"
#include "src/res/media/QelAudioUtils.h"
#include "src/ui/InstallHomeUI.h"
#include "src/ui/home/UIHomePanel.h"
#include "src/ui/popups/UIToast.h"
#include "tools/story/StoryCompiler.h"

namespace fs = std::filesystem;

namespace QelTest {

void RecordingService::RequestHttp(std::shared_ptr<Qel::MsgNetHttp> msg) {
    sent.push_back({msg->Cmd, msg->BusinessInfo});
    mInner->RequestHttp(std::move(msg));
}

// Returns copies in sending order, so a result stays unchanged while further requests are
// recorded. It is empty if the command was not sent.
std::vector<RecordingService::Sent> RecordingService::Of(int cmd) const {
    std::vector<Sent> out;
    for (const auto& s : sent)
        if (s.cmd == cmd) out.push_back(s);
    return out;
}

void HomeTestScene::SetUpTestSuite() {
    std::random_device rd;
    // The random number keeps test processes running at the same time out of each other's folders.
    sBuild = fs::temp_directory_path() / ("qel_home_" + std::to_string(rd()));
    Qel::Story::BuildOptions o;
    o.source = fs::path(QEL_SOURCE_DIR) / "content/demo";
    o.out = sBuild / "demo";
    std::vector<Qel::Story::Diagnostic> diags;
    ASSERT_TRUE(Qel::Story::StoryCompiler::Build(o, diags));
    // Keeps the saved preferences inside the suite's temporary folder, away from those of an
    // installed game.
    Eng::KeyValueStore::SetDefaultPath(sBuild / "prefs.sqlite3");
}

void HomeTestScene::TearDownTestSuite() {
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail the suite.
    std::error_code ec;
    fs::remove_all(sBuild, ec);
}

void HomeTestScene::SetUp() {
    UITestScene::SetUp();
    // Cool-downs count from the start of game time: the game reaches its screens after the
    // splash, past the longest one (2 s).
    RunFor(2.1f);
    // The repository's pictures and sounds; the story's files in this test's data folder.
    GlobalPath::InitPath(mData.string(), (fs::path(QEL_SOURCE_DIR) / "assets").string());
    // Each test gets its own copy because some overwrite or delete story files; the suite's build
    // stays intact for the next test.
    fs::copy(sBuild / "demo/assets/CS", mData / "CS", fs::copy_options::recursive);
    Qel::GlobalGameData::ResetForTests();
    Qel::GlobalGameData::InstallDataContext();
    auto config = std::make_shared<Qel::JPackConfigInfo>();
    config->BaseDat = "base_1.dat";
    config->ReadDat = "read_1.dat";
    Qel::GlobalGameData::SetPConfigInfo(config);
    Qel::Constant::LoginMode = static_cast<int>(Qel::eLoginMode::Account);

    ASSERT_TRUE(Eng::Audio::Init(Eng::AudioOutput::Loopback));
    Eng::Audio::SetSettings(nullptr);
    Eng::Audio::SetMusicOn(true);
    Eng::Audio::SetMusicFade(1);
    Qel::QelAudio::Instance().ResetForTests();

    StartServer();
    // The recorder wraps the real service and is registered in its place, so requests still reach
    // the server and can be counted afterwards.
    mNet = std::make_shared<RecordingService>(std::make_shared<Qel::NetworkService>());
    Qel::MainContainer::Instance().RegisterInstance<Qel::INetworkService>(mNet);

    Qel::InstallHomeUI();
    // The screens the home screen opens by name, as empty templates with stand-in panels
    // (in place of those the home screens install).
    const fs::path tpl = mRoot / "templates";
    fs::create_directories(tpl);
    for (const std::string& name : mStandIns) {
        std::ofstream(tpl / (name + ".json"))
            << R"({"name":")" << name << R"(","rect":{"anchor":"stretch","sizeDelta":[0,0]}})";
        Eng::PanelManager::RegisterPanel<StandInPanel>(name);
    }
    Eng::TemplateLibrary::Instance().AddFolder(tpl);
    StandInPanel::opened.clear();
}

void HomeTestScene::TearDown() {
    Qel::QelAudioUtils::Instance().StopMusic();
    Qel::QelAudio::Instance().ResetForTests();
    // The UI goes first, while audio, server and network service still exist for panels that use
    // them as they close.
    UITestScene::TearDown();
    Eng::Platform::Set(nullptr);  // a quit asked for by a test ends with it
    Eng::Audio::Shutdown();
    StopServer();
    mNet.reset();
    StandInPanel::opened.clear();
    Qel::GlobalGameData::ResetForTests();
    // The address is global and may still point at a stopped server or at one a test put in its
    // place.
    Qel::Api::ServerAddr = BuildSettings::SERVER_ADDR_OUT;
}

// Also used to restart within a test. The database lies in the test's folder, so accounts survive
// a restart, and the address is set again for the new server.
void HomeTestScene::StartServer() {
    mServer = std::make_unique<Qel::Server::GameServer>();
    Qel::Server::GameServerOptions o;
    o.database = "sqlite:" + (mRoot / "server.sqlite").string();
    o.content = sBuild / "demo/server";
    o.threads = 1;
    auto st = mServer->Start(o);
    ASSERT_TRUE(st.ok()) << st.error();
    Qel::Api::ServerAddr = mServer->ApiUrl();
}

// Does nothing when no server is running, so TearDown can call it after a test that stopped it
// already. The null mServer tells tests that one is needed.
void HomeTestScene::StopServer() {
    if (mServer) mServer->Stop();
    mServer.reset();
}

// Tests the condition before each frame, so one that already holds costs no frame. With frames = 3
// it steps at most three times and then looks once more. The condition is evaluated repeatedly and
// must have no side effects.
bool HomeTestScene::StepUntil(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) Step();
    return done();
}

// A refused request returns false without failing the test; only a missing answer does that. The
// callbacks write to locals of this function, which is why it waits here for the answer.
bool HomeTestScene::CallServer(int cmd, const Qel::MsgNetHttp::Fields& fields) {
    bool done = false, ok = false;
    auto msg = Qel::MsgNetHttp::Create(cmd);
    for (const auto& [k, v] : fields) msg->AddBussionInfo(k, v);
    msg->SetActionSuc<void>([&](std::shared_ptr<void>) { done = ok = true; }, false);
    msg->SetActionFail([&](int, const std::string&) { done = true; });
    msg->Send(*mNet);
    EXPECT_TRUE(StepUntil([&] { return done; }));
    return ok;
}

std::shared_ptr<Qel::JUserInfo> HomeTestScene::LogInNewPlayer() {
    static int n = 0;
    // Process id and counter make each name new: in process 4242 the first two players are
    // home_4242_1 and home_4242_2.
    const std::string name = "home_" + std::to_string(::getpid()) + "_" + std::to_string(++n);
    const std::string pwd = AesEncryptUtil::Encrypt("secret-pass", AesEncryptUtil::LoginKey);
    const Qel::MsgNetHttp::Fields account{{Qel::Constant::USERNAME, name}, {Qel::Constant::PWD, pwd}};
    EXPECT_TRUE(CallServer(Qel::Api::UserRegister, account));
    std::shared_ptr<Qel::JUserInfo> user;
    bool done = false;
    auto msg = Qel::MsgNetHttp::Create(Qel::Api::UserLogin);
    for (const auto& [k, v] : account) msg->AddBussionInfo(k, v);
    msg->SetActionSuc<Qel::JUserInfo>([&](std::shared_ptr<Qel::JUserInfo> u) {
        done = true;
        user = std::move(u);
    });
    msg->SetActionFail([&](int, const std::string&) { done = true; });
    msg->Send(*mNet);
    EXPECT_TRUE(StepUntil([&] { return done; }));
    // Stores the user where the game looks for it but sends no UILoginSuc, so a test can choose
    // when the home screen learns of the login. After a failed login the old value stays.
    if (user) Qel::GlobalGameData::TempData()->UserInfo = user;
    return user;
}

Qel::UIHomePanel* HomeTestScene::OpenHome() {
    auto* home = Qel::UIManager::Open<Qel::UIHomePanel>(std::make_shared<Qel::UIHomePanelData>());
    Step();
    return home;
}

// Returns null when the login or the opening fails. If only the data fails to arrive, the test is
// marked as failed but the panel is still returned.
Qel::UIHomePanel* HomeTestScene::EnterHome() {
    if (!LogInNewPlayer()) return nullptr;
    auto* home = OpenHome();
    if (!home) return nullptr;
    Qel::MsgCenter::Instance().SendMsg(Qel::EventUI::UILoginSuc);
    EXPECT_TRUE(StepUntil([] { return Qel::GlobalGameData::TempData()->NovelInfo != nullptr; }));
    // Lets the panel finish handling the loaded data before a test starts tapping.
    Step(2);
    return home;
}

// Encrypts with the key used for story packages, so even broken JSON gets past decryption. Only
// this test's copy is replaced.
void HomeTestScene::WriteReadPackage(const std::string& json) {
    std::ofstream(mData / "CS/FilesCache/read_1.dat", std::ios::binary | std::ios::trunc)
        << AesEncryptUtil::Encrypt(json, AesEncryptUtil::Key);
}

// Gives an empty string when there is no toast, so it can be polled both for one to appear and for
// one to go.
std::string HomeTestScene::ToastText() {
    auto* toast = Qel::UIManager::GetPanel<Qel::UIToast>();
    return toast ? TextOf(toast->node(), "TvContent") : "";
}

}  // namespace QelTest
