// The server's request path without the network: ApiServer::Handle for a read
// (CMD_USER_DATA), a save (CMD_ASYNC_STORE, synced SQLite commits) and the update check,
// on a temporary SQLite database with the fixture story. Requests go round many players, and
// every save stores another item than that player's last one, so each save really writes;
// the save benchmark reports the saves per commit (one sync each) of the writer queue.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <spdlog/spdlog.h>

#include "server/api/ApiServer.h"
#include "server/api/PayloadCipher.h"

namespace {

using namespace Qel::Server;

constexpr int PLAYERS = 64;

struct Player {
    std::string uid;
    std::string token;
};

struct Rig {
    std::filesystem::path dir;
    std::shared_ptr<Database> db;
    std::unique_ptr<ApiServer> api;
    std::vector<Player> players;
    std::vector<std::string> saves;  // the form bodies saving each item of chapter 101

    Rig() {
        spdlog::set_level(spdlog::level::warn);  // the request log is not what is measured
        dir = std::filesystem::temp_directory_path() / ("qel-bench-server-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::path content = std::filesystem::path(QEL_SERVER_FIXTURES) / "content";
        ApiServerOptions o;
        db = Database::Open("sqlite:" + (dir / "bench.sqlite").string()).value();
        o.db = db;
        o.rules = std::make_shared<const StoryRules>(StoryRules::Load(content / "story.json").value());
        o.release = std::make_shared<const ReleaseManifest>(
            ReleaseManifest::Load(content / "release.json", content / "files").value());
        o.verifier = std::make_shared<DevLoginVerifier>(false);
        o.fallbackUrl = "http://127.0.0.1:1";
        o.loginLimits.perAddress = 1000000;  // every player registers from this address
        api = std::make_unique<ApiServer>(o);
        std::string pwd =
            "pwd=" + FormCodec::Escape(PayloadCipher::Encrypt("bench-password", PayloadCipher::LoginKey()));
        for (int i = 0; i < PLAYERS; ++i) {
            std::string name = "username=bench_user_" + std::to_string(i) + "&";
            Player none;
            Post(none, 1100, name + pwd);
            std::string login = Post(none, 1101, name + pwd).body;
            Player p;
            auto at = login.find("\"uid\":") + 6;
            p.uid = login.substr(at, login.find(',', at) - at);
            at = login.find("\"token\":\"") + 9;
            p.token = login.substr(at, 64);
            Post(p, 2100, "");
            players.push_back(p);
        }
        for (int conid = 1001; conid <= 1006; ++conid) {
            std::string info = PayloadCipher::Encrypt(
                R"({"title":"","novelid":1010,"chapterid":101,"conid":)" + std::to_string(conid) +
                    R"(,"conindex":0,"index":0,"storeid":0,"bgid":0,"skyid":0,"bgmid":0,"cont":""})",
                PayloadCipher::DataKey());
            saves.push_back("storeinfo=" + FormCodec::Escape(info));
        }
    }
    ~Rig() {
        api.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    HttpServerResponse Post(const Player& p, int cmd, const std::string& body) {
        HttpServerRequest req;
        req.method = "POST";
        req.path = "/api/v1";
        req.query = "cmd=" + std::to_string(cmd) + "&uid=" + p.uid +
                    "&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=1.0.0&vc=10&time=0&demo=0&deb=0";
        if (!p.token.empty()) req.headers.emplace_back("Authorization", "Bearer " + p.token);
        req.headers.emplace_back("Host", "127.0.0.1:8080");
        req.body = body;
        req.peer = "127.0.0.1";
        return api->Handle(req);
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void BM_UserData(benchmark::State& state) {
    Rig& rig = TheRig();
    size_t k = static_cast<size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.Post(rig.players[k % PLAYERS], 2000, ""));
        k += static_cast<size_t>(state.threads());
    }
}
BENCHMARK(BM_UserData)->ThreadRange(1, 4)->UseRealTime();

// Each thread saves for its own share of the players; a player's successive saves store
// successive items. With many threads waiting, the writer queue shares one commit among them.
void BM_AsyncStore(benchmark::State& state) {
    Rig& rig = TheRig();
    WriterStats before;
    if (state.thread_index() == 0) before = rig.db->Stats();
    size_t k = static_cast<size_t>(state.thread_index());
    size_t round = 0;
    for (auto _ : state) {
        size_t player = k % PLAYERS;
        auto res = rig.Post(rig.players[player], 2130, rig.saves[(round + player) % rig.saves.size()]);
        if (res.body.find("\"code\":1,") == std::string::npos) {
            state.SkipWithError("a save was not stored");
            break;
        }
        k += static_cast<size_t>(state.threads());
        if (k >= PLAYERS) {
            k %= PLAYERS;
            ++round;
        }
    }
    if (state.thread_index() == 0) {
        WriterStats after = rig.db->Stats();
        uint64_t commits = after.commits - before.commits;
        state.counters["saves_per_commit"] =
            commits ? static_cast<double>(after.writes - before.writes) / static_cast<double>(commits) : 0;
    }
}
BENCHMARK(BM_AsyncStore)->ThreadRange(1, 64)->UseRealTime();

void BM_CheckUpdate(benchmark::State& state) {
    Rig& rig = TheRig();
    Player none;
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.Post(none, 1000, "resversion=0&datversion=0&hddversion=0"));
}
BENCHMARK(BM_CheckUpdate)->ThreadRange(1, 4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
