// The server's request path without the network: ApiServer::Handle for a read
// (CMD_USER_DATA), a save (CMD_ASYNC_STORE, synced SQLite commits) and the update check,
// on a temporary SQLite database with the fixture story.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include <spdlog/spdlog.h>

#include "server/api/ApiServer.h"
#include "server/api/PayloadCipher.h"

namespace {

using namespace Qel::Server;

struct Rig {
    std::filesystem::path dir;
    std::unique_ptr<ApiServer> api;
    std::string uid;
    std::string token;

    Rig() {
        spdlog::set_level(spdlog::level::warn);  // the request log is not what is measured
        dir = std::filesystem::temp_directory_path() / ("qel-bench-server-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::path content = std::filesystem::path(QEL_SERVER_FIXTURES) / "content";
        ApiServerOptions o;
        o.db = Database::Open("sqlite:" + (dir / "bench.sqlite").string()).value();
        o.rules = std::make_shared<const StoryRules>(StoryRules::Load(content / "story.json").value());
        o.release = std::make_shared<const ReleaseManifest>(
            ReleaseManifest::Load(content / "release.json", content / "files").value());
        o.verifier = std::make_shared<DevLoginVerifier>(false);
        o.fallbackUrl = "http://127.0.0.1:1";
        api = std::make_unique<ApiServer>(o);
        std::string pwd =
            "pwd=" + FormCodec::Escape(PayloadCipher::Encrypt("bench-password", PayloadCipher::LoginKey()));
        Post(1100, "username=bench_user&" + pwd);
        std::string login = Post(1101, "username=bench_user&" + pwd).body;
        auto at = login.find("\"uid\":") + 6;
        uid = login.substr(at, login.find(',', at) - at);
        at = login.find("\"token\":\"") + 9;
        token = login.substr(at, 64);
        Post(2100, "");
    }
    ~Rig() {
        api.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    HttpServerResponse Post(int cmd, const std::string& body) {
        HttpServerRequest req;
        req.method = "POST";
        req.path = "/api/v1";
        req.query = "cmd=" + std::to_string(cmd) + "&uid=" + uid +
                    "&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=1.0.0&vc=10&time=0&demo=0&deb=0";
        req.headers.emplace_back("Authorization", "Bearer " + token);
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
    for (auto _ : state) benchmark::DoNotOptimize(rig.Post(2000, ""));
}
BENCHMARK(BM_UserData)->ThreadRange(1, 4)->UseRealTime();

void BM_AsyncStore(benchmark::State& state) {
    Rig& rig = TheRig();
    std::string info = PayloadCipher::Encrypt(
        R"({"title":"","novelid":1010,"chapterid":101,"conid":1004,"conindex":0,"index":0,"storeid":0,"bgid":0,"skyid":0,"bgmid":0,"cont":""})",
        PayloadCipher::DataKey());
    std::string body = "storeinfo=" + FormCodec::Escape(info);
    for (auto _ : state) benchmark::DoNotOptimize(rig.Post(2130, body));
}
BENCHMARK(BM_AsyncStore)->ThreadRange(1, 8)->UseRealTime();

void BM_CheckUpdate(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state) benchmark::DoNotOptimize(rig.Post(1000, "resversion=0&datversion=0&hddversion=0"));
}
BENCHMARK(BM_CheckUpdate)->ThreadRange(1, 4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
