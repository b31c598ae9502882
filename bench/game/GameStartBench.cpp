// Start-up costs of the game: the embedded game server's start (fresh SQLite database,
// the demo's server content); a whole first start of qel headless — the embedded server,
// the splash, the update check and the install of release 1 — up to the screen after the
// update, in a fresh data directory each time; the same start timed to the home screen
// with the parts taken by the embedded server's start, the install of the packages and
// their loading; the loading of the installed data packages alone; and a full
// playthrough to an ending. Peak memory is reported as a counter (maximum resident set of
// the child, kB).
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/io/Paths.h"
#include "server/GameServer.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"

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

// One headless start of qel to the home screen, with the time since launch each marker
// line first arrived on its standard error (--log) or its transcript (standard output).
struct StartTimes {
    bool ok = false;
    double serverStartMs = 0;               // what the embedded server's line says its start took
    std::map<std::string, double> arrived;  // marker -> ms since launch
};

StartTimes StartToHome(const std::string& dataDir, const std::vector<std::string>& markers) {
    StartTimes out;
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return out;
    const auto launched = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::execl(QEL_PROGRAM, QEL_PROGRAM, "--headless", "--log", "--autoplay", "first", "--transcript", "-",
                "--seconds", "60", "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    std::string pending[2];
    const std::string home = "open UIHomePanel";
    bool open[2] = {true, true};
    while ((open[0] || open[1]) && !out.arrived.count(home)) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, 10000) <= 0) break;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched).count();
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                open[i] = false;
                continue;
            }
            pending[i].append(buf, static_cast<size_t>(n));
            for (size_t nl; (nl = pending[i].find('\n')) != std::string::npos; pending[i].erase(0, nl + 1)) {
                const std::string line = pending[i].substr(0, nl);
                for (const std::string& m : markers)
                    if (!out.arrived.count(m) && line.find(m) != std::string::npos) out.arrived[m] = ms;
                if (!out.arrived.count(home) && line.rfind(home, 0) == 0) out.arrived[home] = ms;
                const std::string started = "(started in ";
                if (size_t at = line.find(started); at != std::string::npos)
                    out.serverStartMs = std::atof(line.c_str() + at + started.size());
            }
        }
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    out.ok = out.arrived.count(home) > 0;
    return out;
}

// Launch to the home screen of a first start, headless. The counters split it: the
// embedded server's start (as the program measured it), the install of release 1's
// packages (update screen open to closed: download, check, unpack), and the home screen's
// opening up to its data packages loaded (splash handing over to the home screen;
// BM_LoadDataPackages times the loading alone).
void BM_StartToHomeHeadless(benchmark::State& state) {
    const std::string toUpdate = "open UIDownResPanel", updated = "close UIDownResPanel",
                      toHome = "不需要更新资源，进入主界面", loaded = "初始化阅读数据成功";
    const std::string home = "open UIHomePanel";
    double server = 0, install = 0, homeOpen = 0, total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path dir = FreshDir("to-home");
        state.ResumeTiming();
        StartTimes t = StartToHome(dir.string(), {toUpdate, updated, toHome, loaded});
        state.PauseTiming();
        fs::remove_all(dir);
        if (!t.ok || t.arrived.size() < 5) {
            state.SkipWithError("qel did not reach the home screen through the update");
            break;
        }
        state.SetIterationTime(t.arrived[home] / 1000.0);
        total += t.arrived[home];
        server += t.serverStartMs;
        install += t.arrived[updated] - t.arrived[toUpdate];
        homeOpen += t.arrived[loaded] - t.arrived[toHome];
        state.ResumeTiming();
    }
    if (total <= 0) return;
    const double n = static_cast<double>(state.iterations());
    state.counters["server_start_ms"] = server / n;
    state.counters["server_share_pct"] = 100 * server / total;
    state.counters["package_install_ms"] = install / n;
    state.counters["package_install_share_pct"] = 100 * install / total;
    state.counters["home_open_ms"] = homeOpen / n;
}
BENCHMARK(BM_StartToHomeHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The loading of release 1's two data packages (base and reading data: read, decrypt,
// parse), as the home screen does it, after a first start installed them.
void BM_LoadDataPackages(benchmark::State& state) {
    fs::path dir = FreshDir("packages");
    if (!StartToHome(dir.string(), {}).ok) {
        state.SkipWithError("the first start did not install the packages");
        fs::remove_all(dir);
        return;
    }
    Eng::Paths::SetDataDir(dir);
    GlobalPath::InitPath();                     // the files cache under the data directory
    Qel::GlobalGameData::InstallDataContext();  // the packages are found in it
    auto& data = Qel::GlobalGameData::Instance();
    if (!data.ReadConfig()) state.SkipWithError("no package configuration");
    for (auto _ : state) {
        if (!data.InitMapData()) {
            state.SkipWithError("the data packages did not load");
            break;
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadDataPackages)->Unit(benchmark::kMillisecond);

// The main line played from launch to its ending (the autoplay choosing the first option
// everywhere, the embedded server included): its time and the peak memory of the run.
void BM_FullPlaythroughHeadless(benchmark::State& state) {
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path dir = FreshDir("playthrough");
        const std::string dataDir = dir.string();
        state.ResumeTiming();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::freopen("/dev/null", "w", stderr);
            ::execl(QEL_PROGRAM, QEL_PROGRAM, "--headless", "--autoplay", "first", "--data-dir",
                    dataDir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            state.SkipWithError("qel did not reach the ending");
        peakKb = std::max(peakKb, usage.ru_maxrss);
        state.PauseTiming();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["peak_rss_kB"] = static_cast<double>(peakKb);
}
BENCHMARK(BM_FullPlaythroughHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
