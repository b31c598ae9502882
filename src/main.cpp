// qel: the game client's entry point. Chooses the backend (a window, or none), builds
// the UI root and the panel manager, and hands over to the start-up sequence.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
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
#include "src/core/GameEntry.h"
#include "src/core/JLog.h"
#include "src/core/StartupHooks.h"
#include "src/core/UIManager.h"
#include "src/explore/InstallExplore.h"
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
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"qel — a branching interactive-story game"};
    Options opt;
    cli.add_flag("--headless", opt.headless, "Run without a window (fixed 1/60 s clock)");
    cli.add_flag("--log", opt.log, "Write the game's log lines (also QEL_LOG=1)");
    cli.add_option("--screenshot", opt.screenshot, "Write a PNG of one frame and quit");
    cli.add_option(
        "--reading-shots", opt.readingShots,
        "Write PNGs of every reading transition, add-on, weather and filter into a folder and quit");
    cli.add_option("--at", opt.at, "Game time in seconds of the --screenshot frame");
    cli.add_option("--seconds", opt.seconds, "With --headless: game seconds to run");
    cli.add_option("--template", opt.templateName, "Show one layout template alone with its default data");
    cli.add_option("--templates", opt.templateDir,
                   "An extra templates folder (searched before the built-in one)");
    cli.add_flag("--gallery", opt.gallery, "Show every widget in the game's theme");
    cli.add_option("--size", opt.size, "Window size WxH (default 1280x720)");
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

    Qel::JLog::InitFromEnvironment();
    if (opt.log) Qel::JLog::SetOpenLog(true);

    Eng::App app;
    Eng::SdlBackend* window = nullptr;
    // A screenshot is always drawn by the offscreen backend, --headless or not: no
    // window shows, no display is needed, and every run draws the same frames.
    const bool shoot = !opt.screenshot.empty() || !opt.readingShots.empty();
    if (!opt.headless || shoot) {
        Eng::SdlBackendOptions wo;
        wo.width = opt.width;
        wo.height = opt.height;
        wo.interactive = !shoot;
        wo.offscreen = shoot;
        auto backend = Eng::SdlBackend::Create(wo);
        if (backend) {
            window = backend->get();
            app.Root().SetScreenSize(window->DrawableWidth(), window->DrawableHeight());
            app.SetBackend(std::move(*backend));
        } else if (shoot) {
            std::fprintf(stderr, "qel: cannot render a screenshot: %s\n", backend.error().c_str());
            return 1;
        } else {
            std::fprintf(stderr, "qel: no window (%s); running headless\n", backend.error().c_str());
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
    if (!window || !window->Interactive()) {
        app.RunFor(opt.seconds > 0 ? opt.seconds : 1.0f);
        return 0;
    }
    app.Run();
    return 0;
}
