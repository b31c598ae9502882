// NetTestEnv: a temporary data folder with its own key-value store, a headless app whose
// frames poll the HTTP client, the game log captured, a fresh NetworkService, and a small
// fault server on the server's HTTP core whose answers each test chooses.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "server/http/HttpMessage.h"
#include "server/http/HttpServer.h"
#include "src/core/IBridgeInfo.h"
#include "src/core/MsgNetHttp.h"
#include "src/net/NetworkService.h"
#include "tests/engine/io/TempDir.h"

namespace QelTest {

// An HTTP server on 127.0.0.1 that answers every request through `answer` and keeps what
// it received.
class FaultServer {
public:
    using Answer = std::function<Qel::Server::HttpServerResponse(const Qel::Server::HttpServerRequest&)>;
    struct Seen {
        std::string method;               // request method
        std::string target;               // path and query as sent
        std::string query;                // the query as sent
        std::string body;                 // the form body
        Qel::Server::HeaderList headers;  // header lines
        std::string Header(const std::string& name) const;
    };

    explicit FaultServer(Answer answer);
    ~FaultServer();
    // "http://127.0.0.1:PORT/api/v1"
    std::string ApiUrl() const;
    std::string BaseUrl() const;
    std::vector<Seen> Requests() const;
    int Count() const;
    void Stop();

    // An envelope answer with this body (application/json).
    static Qel::Server::HttpServerResponse Json(std::string body, int status = 200);

private:
    Answer mAnswer;                   // the test's answers
    mutable std::mutex mMutex;        // guards mSeen
    std::vector<Seen> mSeen;          // requests in arrival order
    Qel::Server::HttpServer mServer;  // the HTTP core
};

// A bridge that reports fixed texts.
class FixedBridge final : public Qel::IBridgeInfo {
public:
    std::string subChannel, versionCode, oaid;  // what it reports
    std::string GetSubChannel() override { return subChannel; }
    std::string GetVersionCode() override { return versionCode; }
    std::string GetOaid() override { return oaid; }
};

// What a request's callbacks saw.
struct Outcome {
    int successes = 0;  // success actions
    int failures = 0;   // failure actions
    int finishes = 0;   // finish actions
    int code = -1;      // last failure code
    std::string msg;    // last failure message
    bool Done() const { return successes + failures > 0; }
};

class NetTestEnv : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A request for `cmd` recording into `out` (success for answer data T = void).
    std::shared_ptr<Qel::MsgNetHttp> Recorded(int cmd, Outcome& out, bool dataNotNull = false);
    // Steps frames until `done` or `maxFrames` frames ran; true when done.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600);
    // Logs in `uid` with `token` for this run.
    static void LogIn(int uid, const std::string& token);

    // Captured log lines containing `text`.
    int CountLogged(const std::string& text);
    // Captured log lines for which `match` holds.
    int CountLoggedMatching(const std::function<bool(const std::string&)>& match);
    bool LoggedAnywhere(const std::string& text) { return CountLogged(text) > 0; }

    std::unique_ptr<Eng::Test::TempDir> mDir;       // data folder of the test
    std::unique_ptr<Eng::App> mApp;                 // headless frames
    std::shared_ptr<Qel::NetworkService> mService;  // the service under test

private:
    static inline std::unique_ptr<Eng::Test::TempDir> sStoreDir;  // the suite's key-value store
    std::mutex mLogMutex;                                         // the sink may run on other threads
    std::vector<std::string> mLines;                              // captured lines
};

}  // namespace QelTest
