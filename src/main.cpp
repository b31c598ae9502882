// qel: the game client's entry point. Chooses the directories and the game server (an
// embedded one on a loopback port unless --server names another), chooses the backend (a
// window, or none), builds the UI root and the panel manager, and hands over to the
// start-up sequence.
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
#include "engine/core/Allocator.h"
#include "engine/core/Time.h"
#include "engine/io/Paths.h"
#include "engine/media/Audio.h"
#include "engine/media/FileAudioSettings.h"
#include "engine/media/MediaComponents.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/UIComponents.h"
#include "server/GameServer.h"
#include "src/autoplay/Autoplayer.h"
#include "src/core/GameEntry.h"
#include "src/core/JLog.h"
#include "src/core/StartupHooks.h"
#include "src/core/UIManager.h"
#include "src/explore/InstallExplore.h"
#include "src/games/InstallGames.h"
#include "src/net/Api.h"
#include "src/net/InstallNetService.h"
#include "src/platform/InstallPlatform.h"
#include "src/reading/InstallReadingPanel.h"
#include "src/reading/ReadingComponents.h"
#include "src/reading/ReadingShots.h"
#include "src/res/InstallResourceFramework.h"
#include "src/ui/InstallHomeUI.h"
#include "src/ui/InstallShellUI.h"
#include "src/update/InstallUpdate.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    bool headless = false;     // no window at all (a screenshot still draws off screen)
    bool log = false;          // the game's log lines on
    std::string screenshot;    // write a PNG of the frame at `at` seconds, then quit
    std::string readingShots;  // write PNGs of the reading screen's effects into this folder, then quit
    float at = 1.0f;           // game time of the screenshot
    float seconds = 0;         // headless: stop after this much game time (0: 1 s)
    std::string templateName;  // show this template alone instead of the game
    std::string templateDir;   // an extra templates folder (a story's own)
    bool gallery = false;      // show the widget gallery
    std::string size;          // window size "WxH"
    int width = 1280, height = 720;
    std::string server;      // an external game server's address ("" = the embedded one)
    std::string dataDir;     // the player's data directory ("" = the default)
    std::string assetsDir;   // the packed assets ("" = found beside the program)
    std::string autoplay;    // autoplay with this choice policy ("" = none), headless unless `window`
    bool window = false;     // the autoplay plays in the interactive window instead
    std::string transcript;  // the autoplay's transcript: a file, or "-" for standard output
    std::string shots;       // the autoplay's screenshots go into this folder
};

// Hands the embedded server's command lines ("cmd=N uid=U code=C ...") to the autoplay,
// which writes them into its transcript. Runs on the server's network thread.
class ServerCommandSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    void SetListener(std::function<void(int cmd, int code)> listener) {
        std::lock_guard lock(mutex_);
        mListener = std::move(listener);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (!mListener) return;
        std::string text(msg.payload.data(), msg.payload.size());
        int cmd = 0, code = 0;
        if (std::sscanf(text.c_str(), "cmd=%d uid=%*s code=%d", &cmd, &code) == 2) mListener(cmd, code);
    }
    void flush_() override {}

private:
    std::function<void(int, int)> mListener;  // the autoplay while it runs
};

// A fresh account for each autoplay run: the server's database outlives the run.
std::string FreshToken(std::mt19937_64& random) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%012llx", static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    return buf;
}

// The API base address of a --server value: "http[s]://HOST[:PORT][/PATH]", with
// "/api/v1" added unless the path already ends in it. Nothing else is accepted, so a
// typo fails here in one clear line instead of as a login that never answers.
std::string ServerApiUrl(std::string url) {
    std::string rest;
    for (const char* scheme : {"http://", "https://"})
        if (url.rfind(scheme, 0) == 0) rest = url.substr(std::string(scheme).size());
    if (rest.empty()) return "";
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\\' || c == '"' || c == '<' || c == '>') return "";
    size_t hostEnd = rest.find('/');
    std::string host = rest.substr(0, hostEnd);
    if (host.empty() || host.front() == ':' || host.find('@') != std::string::npos) return "";
    if (size_t colon = host.rfind(':'); colon != std::string::npos && host.back() != ']') {
        std::string port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(port) < 1 || std::stoi(port) > 65535)
            return "";
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
    constexpr std::string_view API = "/api/v1";
    if (url.size() < API.size() || url.compare(url.size() - API.size(), API.size(), API) != 0) url += API;
    return url;
}

// The server side of the packed story: the "server" folder next to the assets directory,
// else beside the program.
fs::path ServerContentDir() {
    std::error_code ec;
    fs::path besideAssets = Eng::Paths::AssetsDir().parent_path() / "server";
    if (fs::is_directory(besideAssets, ec)) return besideAssets;
    return Eng::Paths::ExecutableDir() / "server";
}

}  // namespace

int main(int argc, char** argv) {
    Eng::TuneAllocator();
    CLI::App cli{"qel — a branching interactive-story game"};
    Options opt;
    cli.add_flag("--headless", opt.headless, "Run without a window (fixed 1/60 s clock)");
    cli.add_flag("--log", opt.log, "Write the game's log lines (also QEL_LOG=1)");
    cli.add_option("--screenshot", opt.screenshot, "Write a PNG of one frame and quit");
    cli.add_option(
        "--reading-shots", opt.readingShots,
        "Write PNGs of every reading transition, add-on, weather and filter into a folder and quit");
    cli.add_option("--at", opt.at, "Game time in seconds of the --screenshot frame");
    cli.add_option("--seconds", opt.seconds,
                   "With --headless: game seconds to run; with --autoplay: its cap");
    cli.add_option("--template", opt.templateName, "Show one layout template alone with its default data");
    cli.add_option("--templates", opt.templateDir,
                   "An extra templates folder (searched before the built-in one)");
    cli.add_flag("--gallery", opt.gallery, "Show every widget in the game's theme");
    cli.add_option("--size", opt.size, "Window size WxH (default 1280x720)");
    auto* serverOption =
        cli.add_option("--server", opt.server,
                       "Play against this game server (http[s]://HOST:PORT) instead of the embedded one");
    cli.add_option("--data-dir", opt.dataDir,
                   "The player's data directory (default $QEL_DATA_DIR, else ~/.local/share/qel)");
    cli.add_option("--assets-dir", opt.assetsDir,
                   "The packed assets directory (default $QEL_ASSETS_DIR, else assets/ beside the program)");
    cli.add_option("--autoplay", opt.autoplay,
                   "Play headless (in the window with --window) to an ending, choosing by POLICY: first, "
                   "last, random:SEED, or a list of "
                   "option positions (1,2,1) or option texts (as qel-pack lint prints an ending's witness). "
                   "Exits 0 at an ending, 4 when --seconds (a cap here) comes first, 3 after 60 game seconds "
                   "without progress");
    cli.add_option(
        "--transcript", opt.transcript,
        "With --autoplay: write every event to FILE (- for standard output), see docs/TRANSCRIPT.md");
    cli.add_option("--shots", opt.shots,
                   "With --autoplay: write a screenshot into DIR at every panel opened, choice and ending");
    cli.add_flag("--window", opt.window,
                 "With --autoplay: play in the interactive window on the real clock (the window's own "
                 "frames for --shots, the sound card when there is one) instead of headless; no display "
                 "is an error here");
    cli.footer(
        "With no options qel plays the bundled demo story: it starts an embedded game server on a free "
        "loopback port (players in server.sqlite3 in the data directory, its request lines shown only "
        "with --log) and opens the window. Without a display it says so and plays headless.");
    CLI11_PARSE(cli, argc, argv);
    if (!opt.size.empty() && std::sscanf(opt.size.c_str(), "%dx%d", &opt.width, &opt.height) != 2) {
        std::fprintf(stderr, "qel: --size wants WIDTHxHEIGHT, got '%s'\n", opt.size.c_str());
        return 2;
    }
    if (opt.gallery) opt.templateName = "gallery";
    // Game times are bounded: a day of frames is far past any screenshot or test run.
    constexpr float MAX_RUN_SECONDS = 24 * 3600;
    for (auto [name, value] : {std::pair{"--at", opt.at}, std::pair{"--seconds", opt.seconds}}) {
        if (!(value >= 0 && value <= MAX_RUN_SECONDS)) {
            std::fprintf(stderr, "qel: %s wants seconds from 0 to %g\n", name, MAX_RUN_SECONDS);
            return 2;
        }
    }

    std::string serverApi;
    if (serverOption->count() > 0) {
        serverApi = ServerApiUrl(opt.server);
        if (serverApi.empty()) {
            std::fprintf(stderr, "qel: --server wants an address like http://127.0.0.1:8080, got '%s'\n",
                         opt.server.c_str());
            return 2;
        }
    }
    std::optional<Qel::AutoplayPolicy> policy;
    if (!opt.autoplay.empty()) {
        auto parsed = Qel::AutoplayPolicy::Parse(opt.autoplay);
        if (!parsed) {
            std::fprintf(stderr, "qel: %s\n", parsed.error().c_str());
            return 2;
        }
        policy = std::move(*parsed);
        if (opt.window && opt.headless) {
            std::fprintf(stderr, "qel: --window and --headless exclude each other\n");
            return 2;
        }
        opt.headless = !opt.window;
    } else if (!opt.transcript.empty() || !opt.shots.empty()) {
        std::fprintf(stderr, "qel: --transcript and --shots go with --autoplay\n");
        return 2;
    } else if (opt.window) {
        std::fprintf(stderr, "qel: --window goes with --autoplay\n");
        return 2;
    }
    std::error_code ec;
    if (!opt.shots.empty()) {
        fs::create_directories(opt.shots, ec);
        if (!fs::is_directory(opt.shots, ec)) {
            std::fprintf(stderr, "qel: --shots: cannot make the directory '%s'\n", opt.shots.c_str());
            return 2;
        }
    }
    Qel::Transcript transcript;
    if (auto st = transcript.Open(opt.transcript); !st.ok()) {
        std::fprintf(stderr, "qel: %s\n", st.error().c_str());
        return 2;
    }
    if (!opt.assetsDir.empty()) {
        if (!fs::is_directory(opt.assetsDir, ec)) {
            std::fprintf(stderr, "qel: --assets-dir: no directory '%s'\n", opt.assetsDir.c_str());
            return 2;
        }
        Eng::Paths::SetAssetsDir(fs::absolute(opt.assetsDir, ec));
    }
    if (!opt.dataDir.empty()) {
        fs::create_directories(opt.dataDir, ec);
        if (!fs::is_directory(opt.dataDir, ec)) {
            std::fprintf(stderr, "qel: --data-dir: cannot make the directory '%s'\n", opt.dataDir.c_str());
            return 2;
        }
        Eng::Paths::SetDataDir(fs::absolute(opt.dataDir, ec));
    }

    Qel::JLog::InitFromEnvironment();
    if (opt.log) Qel::JLog::SetOpenLog(true);
    // The embedded server's request lines go through spdlog's default logger: on stderr
    // with --log, nowhere otherwise; its commands also to the autoplay's transcript.
    auto commandSink = std::make_shared<ServerCommandSink>();
    {
        auto stderrSink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        stderrSink->set_level(opt.log ? spdlog::level::info : spdlog::level::off);
        auto serverLog =
            std::make_shared<spdlog::logger>("qel-server", spdlog::sinks_init_list{stderrSink, commandSink});
        serverLog->set_pattern("[%H:%M:%S.%e] [server] %v");
        serverLog->set_level(opt.log || policy || !opt.headless ? spdlog::level::info : spdlog::level::off);
        spdlog::set_default_logger(serverLog);
    }

    // The game server lives longer than the app, so requests of the last frame find it.
    Qel::Server::GameServer embedded;
    const bool playing = opt.templateName.empty() && opt.readingShots.empty();
    if (playing && serverApi.empty()) {
        Qel::Server::GameServerOptions so;
        so.port = 0;
        so.threads = 1;
        so.hashThreads = 1;
        so.devLogin = true;  // the desktop's channel login is the development login
        so.database = "sqlite:" + (Eng::Paths::DataDir() / "server.sqlite3").string();
        so.content = ServerContentDir();
        const auto starting = std::chrono::steady_clock::now();
        if (auto st = embedded.Start(so); !st.ok()) {
            std::fprintf(stderr, "qel: the embedded game server did not start: %s\n", st.error().c_str());
            return 1;
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - starting;
        serverApi = embedded.ApiUrl();
        spdlog::info("embedded game server at {} (started in {:.1f} ms)", serverApi, took.count());
    }
    if (!serverApi.empty()) Qel::Api::OUT_SERVER = serverApi;

    Eng::App app;
    Eng::SdlBackend* window = nullptr;
    // A screenshot is always drawn by the offscreen backend, --headless or not: no
    // window shows, no display is needed, and every run draws the same frames.
    // So is every headless autoplay screenshot; the window's autoplay reads its own frames.
    const bool shoot = !opt.screenshot.empty() || !opt.readingShots.empty();
    const bool offscreen = shoot || (!opt.shots.empty() && !opt.window);
    if (!opt.headless || offscreen) {
        Eng::SdlBackendOptions wo;
        wo.width = opt.width;
        wo.height = opt.height;
        wo.interactive = !offscreen;
        wo.offscreen = offscreen;
        auto backend = Eng::SdlBackend::Create(wo);
        if (backend) {
            window = backend->get();
            app.Root().SetScreenSize(window->DrawableWidth(), window->DrawableHeight());
            app.SetBackend(std::move(*backend));
        } else if (offscreen) {
            std::fprintf(stderr, "qel: cannot render a screenshot: %s\n", backend.error().c_str());
            return 1;
        } else if (opt.window) {
            std::fprintf(stderr, "qel: --window: %s\n", backend.error().c_str());
            return 1;
        } else {
            // One line, whatever SDL said: the reason up to its first line break.
            std::string why = backend.error().substr(0, backend.error().find('\n'));
            std::fprintf(stderr, "qel: %s; playing headless (--headless --autoplay first)\n", why.c_str());
            opt.headless = true;
            policy = Qel::AutoplayPolicy();  // the first option at every choice
        }
    }

    // Runs without an interactive window mix their sound frame by frame and show the
    // video frame due at the game time, so they are repeatable.
    const bool interactive = window && window->Interactive();
    Eng::Audio::Init(interactive ? Eng::AudioOutput::Device : Eng::AudioOutput::Loopback);
    // The channels' volumes and the music switch, kept across runs.
    Eng::Audio::SetSettings(std::make_shared<Eng::FileAudioSettings>(Eng::Paths::DataDir() / "audio.cfg"));
    Eng::VideoPlayer::SetDeterministic(!interactive);
    struct AudioGuard {
        ~AudioGuard() { Eng::Audio::Shutdown(); }
    } audioGuard;

    Eng::RegisterSceneComponents();
    Eng::RegisterUIComponents();
    Eng::RegisterMediaComponents();
    Qel::RegisterReadingComponents();
    auto& templates = Eng::TemplateLibrary::Instance();
    templates.AddFolder(Eng::Paths::AssetsDir() / "templates");
    if (!opt.templateDir.empty()) templates.AddFolder(opt.templateDir);  // later folders win
    Eng::PanelManager panels(app.Root(), &templates);

    if (!opt.templateName.empty()) {
        // A designer's preview: one template on the screen layer, nothing else running.
        auto made = templates.Instantiate(opt.templateName, app.Root().Layer(Eng::UILayer::Common));
        if (!made) {
            std::fprintf(stderr, "qel: %s\n", made.error().c_str());
            return 1;
        }
    } else if (opt.readingShots.empty()) {
        // The first screen opened at the end of the start-up. Until the splash and home
        // screens are part of the game, a missing screen is said plainly.
        Qel::StartupHooks::Get().OpenPanel = [](const std::string& name) {
            if (!Qel::UIManager::Open(name))
                std::fprintf(stderr, "qel: the %s screen is not part of this build yet: nothing to play.\n",
                             name.c_str());
        };
        Qel::InstallResourceFramework();
        Qel::InstallNetService();
        Qel::InstallShellUI();
        Qel::InstallHomeUI();
        Qel::InstallUpdate();
        Qel::InstallExplore();
        Qel::InstallGames();
        Qel::InstallReadingPanel();
        Platform::InstallPlatform({interactive});
        app.Root().RootNode()->CreateChild("GameEntry")->AddComponent<Qel::GameEntry>();
    }

    if (!opt.readingShots.empty()) {
        auto written = Qel::WriteReadingShots(app, *window, opt.readingShots);
        if (!written) {
            std::fprintf(stderr, "qel: %s\n", written.error().c_str());
            return 1;
        }
        std::printf("qel: %d pictures in %s\n", written.value(), opt.readingShots.c_str());
        return 0;
    }
    if (shoot) {
        app.RunFor(opt.at);
        if (auto st = window->SaveScreenshot(app.Root(), opt.screenshot); !st) {
            std::fprintf(stderr, "qel: %s\n", st.error().c_str());
            return 1;
        }
        return 0;
    }
    if (policy) {
        std::mt19937_64 random(
            static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
            static_cast<uint64_t>(::getpid()));
        Qel::AutoplayOptions ao;
        ao.policy = *policy;
        ao.capSeconds = opt.seconds;
        ao.shots = !opt.shots.empty();
        ao.accountName = "ap" + FreshToken(random);
        ao.accountPassword = "ap-" + FreshToken(random) + FreshToken(random);
        transcript.Write("start", {opt.autoplay.empty() ? "first" : opt.autoplay});
        Qel::Autoplayer player(app, std::move(ao), transcript);
        commandSink->SetListener([&player](int cmd, int code) { player.ServerCommand(cmd, code); });
        if (interactive) {
            // The window's own frame loop on the real clock; a screenshot named during a
            // frame is the window's next frame, read before it is shown.
            app.Run([&] {
                for (const std::string& name : player.TakeShots())
                    window->RequestScreenshot((fs::path(opt.shots) / name).string());
                return player.State() == Qel::Autoplayer::eState::Playing;
            });
            if (player.State() == Qel::Autoplayer::eState::Playing) {
                commandSink->SetListener(nullptr);
                std::fprintf(stderr, "qel: autoplay: the window was closed before an ending\n");
                return 1;
            }
            // The last screenshots (the ending's) are written by one more frame.
            for (const std::string& name : player.TakeShots())
                window->RequestScreenshot((fs::path(opt.shots) / name).string());
            app.Frame(0);
        } else {
            while (player.State() == Qel::Autoplayer::eState::Playing) {
                app.Step(1);
                for (const std::string& name : player.TakeShots()) {
                    if (auto st = window->SaveScreenshot(app.Root(), (fs::path(opt.shots) / name).string());
                        !st)
                        std::fprintf(stderr, "qel: %s\n", st.error().c_str());
                }
            }
        }
        commandSink->SetListener(nullptr);
        std::fprintf(stderr, "%s\n", player.Message().c_str());
        return player.ExitStatus();
    }
    if (!window || !window->Interactive()) {
        app.RunFor(opt.seconds > 0 ? opt.seconds : 1.0f);
        return 0;
    }
    app.Run();
    return 0;
}
