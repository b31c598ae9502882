// NetTestEnv: shared set-up of the HTTP service tests.
#include "NetTestEnv.h"

#include <strings.h>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/io/Http.h"
#include "engine/io/KeyValueStore.h"
#include "engine/io/Paths.h"
#include "engine/scene/SceneTree.h"
#include "src/core/Ana.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/JLog.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/core/StartupHooks.h"
#include "src/net/Api.h"

namespace QelTest {

// The fixture brings the process-wide engine and game state to a known start in SetUp and takes it
// down again in TearDown, so tests do not see each other's leftovers. Between the two, Recorded
// ties a request's callbacks to an Outcome and StepUntil runs frames until it is filled; both need
// the objects SetUp creates. FaultServer records requests on its own threads while the test thread
// reads copies under the same mutex. Its header lookup ignores case, takes the first match and
// returns an empty string when there is none.
std::string FaultServer::Seen::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return "";
}

// The handler captures this, so the object must stay at its address while the server runs. A
// failed start is reported with EXPECT because ASSERT returns from the function and cannot be used
// in a constructor.
FaultServer::FaultServer(Answer answer) : mAnswer(std::move(answer)) {
    Qel::Server::HttpServerOptions o;
    o.ioThreads = 1;
    o.workerThreads = 2;
    o.handler = [this](Qel::Server::HttpServerRequest& req) {
        {
            // The lock covers the recording and not the answer, so an answer that sleeps does not
            // block Count(). Recording first also means that a request is already counted when its
            // answer reaches the client.
            std::lock_guard lock(mMutex);
            mSeen.push_back({req.method, req.target, req.query, req.body, req.headers});
        }
        return mAnswer(req);
    };
    auto st = mServer.Start(std::move(o));
    EXPECT_TRUE(st.ok()) << st.error();
}

// Stops the server while the answer function, the mutex and the list its handler uses still exist.
FaultServer::~FaultServer() {
    Stop();
}

void FaultServer::Stop() {
    mServer.Stop(0.5);
}

std::string FaultServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(mServer.Port());
}
std::string FaultServer::ApiUrl() const {
    return BaseUrl() + "/api/v1";
}

std::vector<FaultServer::Seen> FaultServer::Requests() const {
    std::lock_guard lock(mMutex);
    return mSeen;
}

int FaultServer::Count() const {
    std::lock_guard lock(mMutex);
    return static_cast<int>(mSeen.size());
}

Qel::Server::HttpServerResponse FaultServer::Json(std::string body, int status) {
    Qel::Server::HttpServerResponse r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = std::move(body);
    return r;
}

// The store path is set once per suite, so its folder has to outlive the single tests; SetUp
// empties the store instead of replacing it.
void NetTestEnv::SetUpTestSuite() {
    sStoreDir = std::make_unique<Eng::Test::TempDir>("net-store");
    Eng::KeyValueStore::SetDefaultPath(sStoreDir->path() / "prefs.sqlite3");
}

void NetTestEnv::TearDownTestSuite() {
    sStoreDir.reset();
}

void NetTestEnv::SetUp() {
    mDir = std::make_unique<Eng::Test::TempDir>("net");
    Eng::Paths::SetDataDir(mDir->path() / "data");
    Eng::Paths::SetAssetsDir(mDir->path() / "assets");
    GlobalPath::InitPath();
    // Removes keys left by the previous test, the device id among them.
    Eng::KeyValueStore::Instance().DeleteAll();
    (void)Eng::KeyValueStore::Instance().Save();
    Qel::GlobalGameData::ResetForTests();
    Qel::StartupHooks::Get() = {};
    Qel::MsgCenter::Instance().Reset();
    Qel::MainContainer::ClearRegistrationsForTests();
    Qel::MainContainer::Instance().ResetForTests();
    // Tests that send requests overwrite ServerAddr with their own server's address after this.
    Qel::Api::ServerAddr = Qel::Api::OUT_SERVER = BuildSettings::SERVER_ADDR_OUT;
    Qel::Api::LineID = Qel::Api::LINEID;
    Qel::Api::DebugMode = 0;
    Qel::JLog::OpenLog = true;
    Eng::Log::SetSink(
        [this](Eng::LogLevel, std::string_view line) {
            std::lock_guard lock(mLogMutex);
            // Makes a string of the line, because a string_view does not own its text.
            mLines.emplace_back(line);
        },
        false);
    Eng::Time::Reset();
    mApp = std::make_unique<Eng::App>();
    mService = std::make_shared<Qel::NetworkService>();
}

void NetTestEnv::TearDown() {
    // The test body's locals, such as its Outcome objects, are gone by now, so running transfers
    // are cancelled before anything else is taken apart.
    Eng::HttpClient::Instance().CancelAll();
    Eng::HttpClient::Instance().SetTimeoutCap(0);
    Eng::MainThreadQueue::Clear();
    Eng::TweenManager::KillAll();
    mService.reset();
    mApp.reset();
    Eng::SceneTree::DestroyAll();
    Qel::Ana::SetService(nullptr);
    Qel::MainContainer::ClearRegistrationsForTests();
    Qel::MainContainer::Instance().ResetForTests();
    Qel::MsgCenter::Instance().Reset();
    Qel::StartupHooks::Get() = {};
    Qel::GlobalGameData::ResetForTests();
    Eng::Platform::Set(nullptr);
    // The sink captured this fixture and must be removed before it is destroyed; doing it late
    // still captures what the clean-up logs.
    Eng::Log::SetSink(nullptr);
    Qel::JLog::OpenLog = false;
    Eng::Paths::Reset();
}

// The callbacks keep a reference to out, and repeated calls add to its counters while code and msg
// hold the last failure.
std::shared_ptr<Qel::MsgNetHttp> NetTestEnv::Recorded(int cmd, Outcome& out, bool dataNotNull) {
    auto msg = Qel::MsgNetHttp::Create(cmd);
    msg->SetActionSuc<void>([&out](std::shared_ptr<void>) { ++out.successes; }, dataNotNull);
    msg->SetActionFail([&out](int code, const std::string& m) {
        ++out.failures;
        out.code = code;
        out.msg = m;
    });
    msg->SetActionFinish([&out] { ++out.finishes; });
    return msg;
}

bool NetTestEnv::StepUntil(const std::function<bool()>& done, int maxFrames) {
    // The condition is tested before each frame, so a request that is already done costs none. The
    // limit counts frames, not seconds.
    for (int i = 0; i < maxFrames && !done(); ++i) mApp->Step(1);
    return done();
}

void NetTestEnv::LogIn(int uid, const std::string& token) {
    // A new object replaces the current user, so a holder of the earlier pointer keeps the earlier
    // token.
    auto user = std::make_shared<Qel::JUserInfo>();
    user->uid = uid;
    user->token = token;
    Qel::GlobalGameData::TempData()->UserInfo = user;
}

int NetTestEnv::CountLogged(const std::string& text) {
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    return CountLoggedMatching([&](const std::string& l) { return l.find(text) != std::string::npos; });
}

int NetTestEnv::CountLoggedMatching(const std::function<bool(const std::string&)>& match) {
    // The lock is held while match runs, so match must not log: the sink takes the same
    // non-recursive mutex.
    std::lock_guard lock(mLogMutex);
    int n = 0;
    for (const auto& l : mLines)
        if (match(l)) ++n;
    return n;
}

}  // namespace QelTest
