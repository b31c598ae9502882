// Test support for the game server: a synchronous HTTP client (libcurl), a running server
// on 127.0.0.1 with a fresh SQLite file or the PostgreSQL of QEL_TEST_PG, and players that
// register, log in and send commands with the client's common parameters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/GameServer.h"
#include "server/http/FormCodec.h"

namespace QelTest {

using Json = nlohmann::json;
using Fields = Qel::Server::FormFields;

// One HTTP answer.
struct HttpReply {
    int status = 0;                                            // HTTP status; 0 when nothing came
    std::string body;                                          // answer body
    std::vector<std::pair<std::string, std::string>> headers;  // answer headers
    std::string Header(const std::string& name) const;         // first header, any case
    Json Envelope() const;                                     // body as JSON (discarded when not JSON)
};

// A small blocking HTTP client; `from` is the local address to call from ("" = any).
HttpReply HttpCall(const std::string& method, const std::string& url, const std::string& body = "",
                   const std::vector<std::string>& headers = {}, const std::string& from = "");

// A random loopback address other than 127.0.0.1, for a caller that counts on its own.
std::string UniqueLoopbackAddress();

// Raw TCP for what an HTTP client library would not send: a blocking socket connected to
// 127.0.0.1:port (receive buffer `receiveBuffer` bytes when > 0, receives time out after
// 10 s), or -1.
int RawConnect(int port, int receiveBuffer = 0);
bool SendAll(int fd, const std::string& data);
// Receives until `stop` has arrived (or the peer closes or times out when `stop` is empty or
// never comes); returns everything received.
std::string ReceiveUntil(int fd, const std::string& stop);

// The query string the game sends for `cmd` (twelve common parameters, in their order).
std::string CommonQuery(int cmd, int64_t uid, int versionCode = 10);

// A registered and logged-in player.
struct Player {
    int64_t uid = 0;    // from the login
    std::string token;  // session token
    std::string name;   // account name
};

// The fixture: a server per test on "sqlite" or "pg" (GetParam()).
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts (again) with these options on the same database.
    void StartServer(bool devLogin = false, int perAddress = 100000);
    std::string DatabaseUrl() const { return mDbUrl; }

    // Sends a command; `uid`/`token` of the player when given.
    Json Call(int cmd, const Fields& fields = {}, const Player* player = nullptr, int versionCode = 10);
    // Registers and logs in a fresh player with a unique name.
    Player NewPlayer(const std::string& password = "secret-pass");
    std::string UniqueName(const std::string& prefix = "p");
    // "pwd" as the client sends it.
    static std::string EncryptPassword(const std::string& pwd);
    // An encrypted "data"/"storeinfo" field.
    static std::string EncryptData(const std::string& json);

    std::string ApiUrl() const { return mServer->ApiUrl(); }
    std::string BaseUrl() const { return mServer->BaseUrl(); }

    std::filesystem::path mDir;                        // temporary folder of the test
    std::string mDbUrl;                                // database of the test
    std::unique_ptr<Qel::Server::GameServer> mServer;  // the server
    std::filesystem::path mContent;                    // content folder
    bool mSqliteFull = true;                           // SQLite synchronous=FULL (group commit)
    std::function<int64_t()> mClock;                   // the server's clock at the next start; null = system
    std::string mFrom;                                 // local address Call sends from ("" = any)
};

// Instantiates a ServerTest suite for both backends.
#define QEL_SERVER_BACKENDS(Suite)                                                                         \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(std::string("sqlite"), std::string("pg")), \
                             [](const auto& info) { return info.param; })

}  // namespace QelTest
