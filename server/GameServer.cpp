// Wiring of the game server: database, content, command API, file downloads, health check.
#include "server/GameServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>

#include "server/api/ApiServer.h"
#include "server/http/FileResponder.h"
#include "server/http/FormCodec.h"
#include "server/http/HttpServer.h"

namespace Qel::Server {

struct GameServer::Impl {
    GameServerOptions options;             // as started
    std::shared_ptr<Database> db;          // player state
    std::unique_ptr<ApiServer> apiOwner;   // /api/v1
    std::atomic<ApiServer*> api{nullptr};  // set once the listening port is known
    std::unique_ptr<FileResponder> files;  // /files/
    HttpServer http;                       // the listener
    bool running = false;                  // between Start and Stop

    HttpServerResponse Route(HttpServerRequest& req) {
        if (req.path == "/api/v1" || req.path == "/api/v1/") {
            ApiServer* a = api.load();
            if (a) return a->Handle(req);
            // The few microseconds between binding and the API's creation: still an envelope.
            HttpServerResponse res;
            res.contentType = "application/json; charset=utf-8";
            res.body = ApiServer::Envelope(ApiReply::Refuse("server starting, please retry", API_BUSY));
            return res;
        }
        if (req.path == "/healthz") {
            HttpServerResponse res;
            res.body = "ok\n";
            res.headOnly = req.method == "HEAD";
            return res;
        }
        static const std::string FILES = "/files/";
        if (req.path.compare(0, FILES.size(), FILES) == 0) {
            // "+" is a literal in paths, not a blank.
            std::string raw = req.path.substr(FILES.size());
            std::string decoded;
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '%' && i + 2 < raw.size()) {
                    auto hex = raw.substr(i + 1, 2);
                    char* end = nullptr;
                    long v = std::strtol(hex.c_str(), &end, 16);
                    if (end == hex.c_str() + 2 && v > 0) {
                        decoded.push_back(static_cast<char>(v));
                        i += 2;
                        continue;
                    }
                    decoded.clear();
                    break;
                }
                decoded.push_back(raw[i]);
            }
            HttpServerResponse res = files->Answer(req, decoded);
            spdlog::info("file {} status={}", req.method, res.status);
            return res;
        }
        HttpServerResponse res;
        res.status = 404;
        res.body = "not found\n";
        return res;
    }
};

GameServer::GameServer() : mImpl(std::make_unique<Impl>()) {}

GameServer::~GameServer() {
    Stop();
}

Eng::Status GameServer::Start(GameServerOptions options) {
    if (mImpl->running) return Eng::Fail("server already running");
    auto rules = StoryRules::Load(options.content / "story.json");
    if (!rules.ok()) return Eng::Fail("story rules: " + rules.error());
    std::shared_ptr<const ReleaseManifest> release;
    std::error_code ec;
    if (std::filesystem::exists(options.content / "release.json", ec)) {
        auto m = ReleaseManifest::Load(options.content / "release.json", options.content / "files");
        if (!m.ok()) return Eng::Fail("release manifest: " + m.error());
        release = std::make_shared<const ReleaseManifest>(std::move(m.value()));
    } else {
        spdlog::warn("no release.json in the content folder: no updates are announced");
        release = std::make_shared<const ReleaseManifest>(ReleaseManifest::Empty());
    }
    DatabaseOptions dbOptions;
    dbOptions.sqliteSynchronousFull = options.sqliteSynchronousFull;
    auto db = Database::Open(options.database, dbOptions);
    if (!db.ok()) return Eng::Fail(db.error());
    mImpl->db = db.value();
    mImpl->options = options;

    HttpServerOptions http;
    http.host = options.host;
    http.port = options.port;
    http.ioThreads = options.threads;
    http.maxConnections = options.maxConnections;
    http.maxBufferedBodyBytes = options.maxBufferedBodyBytes;
    // On PostgreSQL a handler mostly waits on round trips: as many workers as connections.
    if (mImpl->db->IsPostgres()) {
        int io = options.threads > 0 ? options.threads
                                     : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        http.workerThreads = std::max(2 * io, 32);
    }
    http.handler = [impl = mImpl.get()](HttpServerRequest& req) { return impl->Route(req); };
    // Answers that need neither the database nor the disk (the update check, the
    // announcement, the health check) are made right on their network thread, saving two
    // thread hops; everything that may wait (database, password hashing, files) goes to the
    // worker pool so that no network thread ever blocks.
    // Saves of players with a trusted session wait in the writer queue without a thread.
    http.asyncHandler = [impl = mImpl.get()](HttpServerRequest& req,
                                             std::function<void(HttpServerResponse)>& reply) {
        if (req.path != "/api/v1" && req.path != "/api/v1/") return false;
        ApiServer* a = impl->api.load();
        return a && a->HandleAsync(req, reply);
    };
    http.offload = [](const HttpServerRequest& req) {
        if (req.path == "/healthz") return false;
        if (req.path != "/api/v1" && req.path != "/api/v1/") return true;
        return ApiServer::NeedsWorker(req);
    };
    // Registrations and logins hash a password (tens of MB and milliseconds of a core each):
    // they run on a few threads of their own, so that a burst of them queues there while
    // saves and reads keep their latency.
    http.slowLane = [](const HttpServerRequest& req) {
        if (req.path != "/api/v1" && req.path != "/api/v1/") return false;
        auto cmd = FormCodec::Find(FormCodec::Parse(req.query), "cmd");
        return cmd && (*cmd == "1100" || *cmd == "1101" || *cmd == "1103");
    };
    http.slowLaneThreads = options.hashThreads;
    // The API needs the bound port for its fallback address, so it is made after binding.
    ApiServerOptions api;
    api.db = mImpl->db;
    api.rules = std::make_shared<const StoryRules>(std::move(rules.value()));
    api.release = release;
    api.verifier = options.verifier ? options.verifier : std::make_shared<DevLoginVerifier>(options.devLogin);
    api.publicUrl = options.publicUrl;
    api.loginLimits.perAccount = options.loginAttemptsPerAccount;
    api.loginLimits.perAddress = options.loginAttemptsPerAddress;
    api.clock = options.clock;
    api.loginLimits.purgeSeconds = options.loginThrottlePurgeSeconds;
    mImpl->files = std::make_unique<FileResponder>(options.content / "files");
    std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    auto st = mImpl->http.Start(http);
    if (!st.ok()) {
        mImpl->db.reset();
        return st;
    }
    api.fallbackUrl = "http://" + host + ":" + std::to_string(mImpl->http.Port());
    mImpl->apiOwner = std::make_unique<ApiServer>(api);
    mImpl->api.store(mImpl->apiOwner.get());
    mImpl->running = true;
    return {};
}

void GameServer::Stop() {
    if (!mImpl->running) return;
    // No new connections; the saves already queued are committed (or refused when the
    // database does not take them in time) and answered before the connections close.
    mImpl->http.StopAccepting();
    mImpl->db->FinishWrites(std::chrono::seconds(8));
    mImpl->http.Stop();
    mImpl->api.store(nullptr);
    mImpl->apiOwner.reset();
    mImpl->files.reset();
    mImpl->db.reset();
    mImpl->running = false;
}

bool GameServer::Running() const {
    return mImpl->running;
}

uint16_t GameServer::Port() const {
    return mImpl->http.Port();
}

std::string GameServer::BaseUrl() const {
    const std::string& h = mImpl->options.host;
    std::string host = h.find(':') != std::string::npos ? "[" + h + "]" : h;
    return "http://" + host + ":" + std::to_string(Port());
}

std::string GameServer::ApiUrl() const {
    return BaseUrl() + "/api/v1";
}

}  // namespace Qel::Server
