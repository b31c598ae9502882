// qel: the game client's entry point. Chooses the backend (a window, or none), builds
// the UI root and the panel manager, and hands over to the start-up sequence.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
#include "engine/core/Time.h"
#include "engine/io/Paths.h"
#include "engine/scene/Node.h"
#include "engine/scene/PanelManager.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/TemplateLibrary.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/UiComponents.h"
#include "src/core/GameEntry.h"
#include "src/core/JLog.h"
#include "src/core/StartupHooks.h"
#include "src/core/UIManager.h"

namespace {

struct Options {
    bool headless = false;       // no window at all
    bool log = false;            // the game's log lines on
    std::string screenshot;      // write a PNG of the frame at `at` seconds, then quit
    float at = 1.0f;             // game time of the screenshot
    float seconds = 0;           // headless: stop after this much game time (0: 1 s)
    int width = 1280, height = 720;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"qel — a branching interactive-story game"};
    Options opt;
    cli.add_flag("--headless", opt.headless, "Run without a window (fixed 1/60 s clock)");
    cli.add_flag("--log", opt.log, "Write the game's log lines (also QEL_LOG=1)");
    cli.add_option("--screenshot", opt.screenshot, "Write a PNG of one frame and quit");
    cli.add_option("--at", opt.at, "Game time in seconds of the --screenshot frame");
    cli.add_option("--seconds", opt.seconds, "With --headless: game seconds to run");
    CLI11_PARSE(cli, argc, argv);

    Qel::JLog::InitFromEnvironment();
    if (opt.log) Qel::JLog::SetOpenLog(true);

    Eng::SdlBackend::InstallImageDecoder();
    Eng::App app;
    Eng::SdlBackend* window = nullptr;
    if (!opt.headless) {
        Eng::SdlBackendOptions wo;
        wo.width = opt.width;
        wo.height = opt.height;
        wo.interactive = opt.screenshot.empty();
        auto backend = Eng::SdlBackend::Create(wo);
        if (backend) {
            window = backend->get();
            app.Root().SetScreenSize(window->DrawableWidth(), window->DrawableHeight());
            app.SetBackend(std::move(*backend));
        } else if (!opt.screenshot.empty()) {
            std::fprintf(stderr, "qel: cannot render a screenshot: %s\n", backend.error().c_str());
            return 1;
        } else {
            std::fprintf(stderr, "qel: no window (%s); running headless\n", backend.error().c_str());
        }
    }

    Eng::RegisterSceneComponents();
    Eng::RegisterUiComponents();
    Eng::TemplateLibrary::Instance().AddFolder(Eng::Paths::AssetsDir() / "templates");
    Eng::PanelManager panels(app.Root(), &Eng::TemplateLibrary::Instance());

    // The first screen opened at the end of the start-up. Until the splash and home
    // screens are part of the game, a missing screen is said plainly.
    Qel::StartupHooks::Get().OpenPanel = [](const std::string& name) {
        if (!Qel::UIManager::Open(name))
            std::fprintf(stderr, "qel: the %s screen is not part of this build yet: nothing to play.\n",
                         name.c_str());
    };
    app.Root().RootNode()->CreateChild("GameEntry")->AddComponent<Qel::GameEntry>();

    if (!opt.screenshot.empty()) {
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
