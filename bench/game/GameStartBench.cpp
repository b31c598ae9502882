// Start-up costs of the game: the embedded game server's start (fresh SQLite database,
// the demo's server content), and a whole first start of qel headless — the embedded
// server, the splash, the update check and the install of release 1 — up to the screen
// after the update, in a fresh data directory each time. Peak memory of that run is
// reported as a counter (maximum resident set of the child, kB).
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/GameServer.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const char* name) {
    std::string tmpl = (fs::temp_directory_path() / (std::string("qel-bench-") + name + "-XXXXXX")).string();
    return ::mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
}

void BM_EmbeddedServerStart(benchmark::State& state) {
    spdlog::set_level(spdlog::level::off);
    for (auto _ : state) {
        state.PauseTiming();
        fs::path dir = FreshDir("server");
        state.ResumeTiming();
        Qel::Server::GameServer server;
        Qel::Server::GameServerOptions o;
        o.threads = 1;
        o.hashThreads = 1;
        o.database = "sqlite:" + (dir / "server.sqlite3").string();
        o.content = QEL_SERVER_CONTENT;
        if (!server.Start(o).ok()) state.SkipWithError("the server did not start");
        server.Stop();
        state.PauseTiming();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EmbeddedServerStart)->Unit(benchmark::kMillisecond);

// The run ends at its cap of 20 game seconds, past the splash and the update (a few game
// seconds); the frames after the last screen the build has cost next to nothing.
void BM_FirstStartHeadless(benchmark::State& state) {
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path dir = FreshDir("first-start");
        const std::string dataDir = dir.string();
        state.ResumeTiming();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::freopen("/dev/null", "w", stderr);
            ::execl(QEL_PROGRAM, QEL_PROGRAM, "--autoplay", "first", "--seconds", "20", "--data-dir",
                    dataDir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) == 127)
            state.SkipWithError("qel did not run");
        peakKb = std::max(peakKb, usage.ru_maxrss);
        state.PauseTiming();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["peak_rss_kB"] = static_cast<double>(peakKb);
}
BENCHMARK(BM_FirstStartHeadless)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
