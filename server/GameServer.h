// Qel::Server::GameServer: the whole game server behind a small API, for the qel-server
// executable and for embedding (the game client starts one in-process): open the database
// and the content folder, listen, answer, stop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Result.h"

namespace Qel::Server {

class ILoginVerifier;

struct GameServerOptions {
    std::string host = "127.0.0.1";     // listen address
    uint16_t port = 0;                  // 0 takes a free port
    std::string database;               // "sqlite:PATH" or "postgresql://..."
    std::filesystem::path content;      // the server folder of the content build
    bool devLogin = false;              // accept development login tokens
    int threads = 0;                    // network threads; 0 = one per core
    std::string publicUrl;              // address clients use for downloads ("" = from the Host header)
    bool sqliteSynchronousFull = true;  // SQLite: flush every commit
    std::shared_ptr<ILoginVerifier> verifier;  // outside-login verifier; null = the built-in one
    int loginAttemptsPerAccount = 10;          // per minute and account name
    int loginAttemptsPerAddress = 30;          // per minute and caller address
    std::function<int64_t()> clock;            // request time, seconds since 1970; null = the system clock
    double loginThrottlePurgeSeconds = 60;     // counts of past minutes are deleted this often
    int maxConnections = 0;                    // open connections at most; 0 = from the descriptor limit
    int hashThreads = 0;  // threads for logins and registrations (password hashing); 0 = one per core
    size_t maxBufferedBodyBytes = 64 << 20;  // request body bytes held in memory at once, all connections
};

class GameServer {
public:
    GameServer();
    ~GameServer();  // Stop()
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens everything and starts listening. The error tells what could not be opened.
    Eng::Status Start(GameServerOptions options);
    // Reads the content folder again (story.json, release.json, files/) and, when all of it
    // loads, answers from it from the next request on; requests in flight finish with the
    // content they started with. A folder that does not load is refused: the error is
    // logged and returned, and the content in force keeps serving. Any thread.
    Eng::Status ReloadContent();
    // Finishes the requests in flight, stops listening and closes the database.
    void Stop();
    bool Running() const;
    uint16_t Port() const;
    // "http://HOST:PORT/api/v1"
    std::string ApiUrl() const;
    // "http://HOST:PORT"
    std::string BaseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;  // the parts, kept out of this header
};

}  // namespace Qel::Server
