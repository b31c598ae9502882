// Wiring of the game server: database, content, command API, file downloads, health check.
#include "server/GameServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

#include "server/api/ApiServer.h"
#include "server/http/FileResponder.h"
#include "server/http/FormCodec.h"
#include "server/http/HttpServer.h"

namespace Qel::Server {

namespace {

// What one load of the content folder gives: the story and the release.
struct Content {
    std::shared_ptr<const StoryRules> rules;
    std::shared_ptr<const ReleaseManifest> release;
};

Eng::Result<Content> LoadContent(const std::filesystem::path& dir) {
    auto rules = StoryRules::Load(dir / "story.json");
    if (!rules.ok()) return Eng::Fail("story rules: " + rules.error());
    Content c;
    c.rules = std::make_shared<const StoryRules>(std::move(rules.value()));
    std::error_code ec;
    if (std::filesystem::exists(dir / "release.json", ec)) {
        auto m = ReleaseManifest::Load(dir / "release.json", dir / "files");
        if (!m.ok()) return Eng::Fail("release manifest: " + m.error());
        c.release = std::make_shared<const ReleaseManifest>(std::move(m.value()));
    } else {
        spdlog::warn("no release.json in the content folder: no updates are announced");
        c.release = std::make_shared<const ReleaseManifest>(ReleaseManifest::Empty());
    }
    return c;
}

}  // namespace

struct GameServer::Impl {
    // The parts that answer from the content folder; replaced whole by a reload, while
    // requests in flight keep the set they started with.
    struct Served {
        std::shared_ptr<ApiServer> api;        // /api/v1; null until the listening port is known
        std::shared_ptr<FileResponder> files;  // /files/
    };

    GameServerOptions options;             // as started
    std::shared_ptr<Database> db;          // player state
    ApiServerOptions apiOptions;           // the API's options, content aside
    mutable std::mutex servedMutex;        // guards served
    std::shared_ptr<const Served> served;  // what answers now
    std::mutex reloadMutex;                // one reload at a time
    HttpServer http;                       // the listener
    bool running = false;                  // between Start and Stop

    std::shared_ptr<const Served> Current() const {
        std::lock_guard lock(servedMutex);
        return served;
    }
    void Serve(std::shared_ptr<const Served> next) {
        std::lock_guard lock(servedMutex);
        served = std::move(next);
    }

    HttpServerResponse Route(HttpServerRequest& req) {
        const std::shared_ptr<const Served> now = Current();
        if (req.path == "/api/v1" || req.path == "/api/v1/") {
            if (now && now->api) return now->api->Handle(req);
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
            if (!now) return HttpServerResponse{.status = 404, .body = "not found\n"};
            HttpServerResponse res = now->files->Answer(req, decoded);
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
    auto content = LoadContent(options.content);
    if (!content.ok()) return Eng::Fail(content.error());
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
        const std::shared_ptr<const Impl::Served> now = impl->Current();
        if (!now || !now->api) return false;
        // The answer keeps the content it was taken with alive, across a reload, until sent.
        reply = [keep = now, send = std::move(reply)](HttpServerResponse res) { send(std::move(res)); };
        return now->api->HandleAsync(req, reply);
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
    ApiServerOptions& api = mImpl->apiOptions;
    api = ApiServerOptions{};
    api.db = mImpl->db;
    api.verifier = options.verifier ? options.verifier : std::make_shared<DevLoginVerifier>(options.devLogin);
    api.publicUrl = options.publicUrl;
    api.loginLimits.perAccount = options.loginAttemptsPerAccount;
    api.loginLimits.perAddress = options.loginAttemptsPerAddress;
    api.clock = options.clock;
    api.loginLimits.purgeSeconds = options.loginThrottlePurgeSeconds;
    auto files = std::make_shared<FileResponder>(options.content / "files");
    mImpl->Serve(std::make_shared<const Impl::Served>(Impl::Served{nullptr, files}));
    std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    auto st = mImpl->http.Start(http);
    if (!st) {
        mImpl->Serve(nullptr);
        mImpl->db.reset();
        return st;
    }
    api.fallbackUrl = "http://" + host + ":" + std::to_string(mImpl->http.Port());
    ApiServerOptions withContent = api;
    withContent.rules = content.value().rules;
    withContent.release = content.value().release;
    mImpl->Serve(std::make_shared<const Impl::Served>(
        Impl::Served{std::make_shared<ApiServer>(std::move(withContent)), files}));
    mImpl->running = true;
    return {};
}

Eng::Status GameServer::ReloadContent() {
    std::lock_guard lock(mImpl->reloadMutex);
    if (!mImpl->running) return Eng::Fail("server not running");
    auto content = LoadContent(mImpl->options.content);
    if (!content.ok()) {
        spdlog::error("content reload refused, the release in force keeps serving: {}", content.error());
        return Eng::Fail(content.error());
    }
    ApiServerOptions api = mImpl->apiOptions;
    api.rules = content.value().rules;
    api.release = content.value().release;
    auto next = std::make_shared<const Impl::Served>(
        Impl::Served{std::make_shared<ApiServer>(std::move(api)),
                     std::make_shared<FileResponder>(mImpl->options.content / "files")});
    mImpl->Serve(std::move(next));
    spdlog::info("content reloaded from {}", mImpl->options.content.string());
    return {};
}

void GameServer::Stop() {
    if (!mImpl->running) return;
    // No new connections; the saves already queued are committed (or refused when the
    // database does not take them in time) and answered before the connections close.
    mImpl->http.StopAccepting();
    mImpl->db->FinishWrites(std::chrono::seconds(8));
    mImpl->http.Stop();
    mImpl->Serve(nullptr);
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
