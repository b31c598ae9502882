// Panorama benchmarks: the frame of a 360-degree scene with the 40 props of the fixture
// tests/fixtures/panorama/scene40.json at 1920x1080 while the view turns, split into the
// main thread's own work and the software-rasterised frame; and picking the prop under a
// point through the event system (the UI raycast, then the view's ray against 40 boxes).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/FrameCost.h"
#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
#include "engine/core/Log.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/gfx/3d/Viewport3D.h"
#include "engine/gfx/Renderer.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/MediaComponents.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/UIComponents.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/StartupHooks.h"
#include "src/core/panels/IPanoramaGameRoot.h"
#include "src/data/JGameDataMaps.h"
#include "src/data/RecordJson.h"
#include "src/explore/InstallExplore.h"
#include "src/explore/panorama/PanoramaCamera.h"
#include "src/explore/panorama/PanoramaGameRoot.h"
#include "src/res/InstallResourceFramework.h"
#include "src/ui/InstallShellUI.h"

namespace {

using namespace Qel;
namespace fs = std::filesystem;

const fs::path DEMO = QEL_DEMO_DIR;
const fs::path REPO = QEL_SOURCE_DIR;

// The scene root over the fixture's 40 props, in an offscreen 1920x1080 window.
struct Scene {
    fs::path root;
    std::unique_ptr<Eng::App> app;
    std::unique_ptr<Eng::PanelManager> panels;
    Eng::Node* instance = nullptr;

    Scene() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("qel_pano_bench_" + std::to_string(rd()));
        fs::create_directories(root / "data");
        Eng::KeyValueStore::SetDefaultPath(root / "data" / "prefs.sqlite3");
        GlobalPath::InitPath((root / "data").string(), (DEMO / "assets").string());
        Eng::Log::SetSink([](Eng::LogLevel, std::string_view) {}, false);
        Eng::RegisterSceneComponents();
        Eng::RegisterUIComponents();
        Eng::RegisterMediaComponents();
        auto& templates = Eng::TemplateLibrary::Instance();
        templates.AddFolder(REPO / "assets" / "templates");
        app = std::make_unique<Eng::App>();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Eng::SdlBackendOptions o;
        o.interactive = false;
        o.width = 1920;
        o.height = 1080;
        if (auto made = Eng::SdlBackend::Create(o); made.ok()) {
            app->Root().SetScreenSize(made.value()->DrawableWidth(), made.value()->DrawableHeight());
            app->SetBackend(std::move(made.value()));
        }
        panels = std::make_unique<Eng::PanelManager>(app->Root(), &templates);
        InstallResourceFramework();
        auto& hooks = StartupHooks::Get();
        for (const char* tag : {"spine", "text", "audioclip", "texture"}) hooks.RegisterResourceCreator(tag);
        hooks.InitResourceFramework();
        InstallShellUI();
        InstallExplore();
        GlobalGameData::InstallDataContext();
        std::ifstream in(REPO / "tests" / "fixtures" / "panorama" / "scene40.json");
        std::stringstream text;
        text << in.rdbuf();
        auto maps = RecordJson::FromJson<JGameDataMaps>(text.str());
        if (maps.ok())
            GlobalGameData::Instance().GameDataMaps = std::make_shared<JGameDataMaps>(maps.value());
        auto made = templates.Instantiate(IPanoramaGameRoot::TemplateName,
                                          app->Root().Layer(Eng::UILayer::Background));
        if (made.ok()) instance = made.value();
        if (PanoramaGameRoot* r = Root()) r->ShowPanel(1501, nullptr);
        app->RunFor(2.0f);  // the fill, the pictures, the first toast gone
    }
    ~Scene() {
        panels->CloseAll(Eng::UILayer::Common);
        panels->CloseAll(Eng::UILayer::Popup);
        if (instance) instance->Destroy();
        app->Step(2);
        panels.reset();
        Eng::TweenManager::KillAll();
        app.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    PanoramaGameRoot* Root() const { return instance ? instance->GetComponent<PanoramaGameRoot>() : nullptr; }
};

// Per frame, while the view keeps turning (the camera's smoothing and the props' sorting
// change every frame):
//   main_ms     the main thread's own work: the frame before the draw and the renderer's
//               tree walk and batching (no GL calls, no waits on the driver);
//   cpu_ms      the renderer's CPU time in Draw, the GL driver's work on this thread included;
//   sw_frame_ms the whole frame until the software rasteriser has finished (glFinish).
void BM_PanoramaFrame360With40Props1080p(benchmark::State& state) {
    Scene scene;
    auto* backend = dynamic_cast<Eng::SdlBackend*>(&scene.app->Backend());
    PanoramaGameRoot* root = scene.Root();
    if (!backend || !root || root->mSceneListProp.size() != 40) {
        state.SkipWithError("no offscreen GL window or no scene");
        return;
    }
    QelBench::MeasureFrameCost(state, *scene.app, *backend,
                               [&] { root->mPanoramaCamera->targetAngles.y += 1.0f; });
}
BENCHMARK(BM_PanoramaFrame360With40Props1080p)->Unit(benchmark::kMillisecond)->Iterations(300);

// The event system's raycast at the screen centre with the view turned to a prop: the UI
// targets in front, then the view's ray against the 40 boxes.
void BM_PanoramaPickProp(benchmark::State& state) {
    Scene scene;
    PanoramaGameRoot* root = scene.Root();
    if (!root || root->mSceneListProp.size() != 40) {
        state.SkipWithError("no scene");
        return;
    }
    Eng::Node* target = root->FindSceneObjByPropID(2000);
    Eng::Vec2 at;
    if (!target || !root->mView->ProjectToUI(target, at)) {
        state.SkipWithError("prop 2000 not in sight");
        return;
    }
    Eng::EventSystem& events = scene.app->Events();
    Eng::Node* hit = nullptr;
    for (auto _ : state) {
        hit = events.Raycast(at);
        benchmark::DoNotOptimize(hit);
    }
    if (hit != target) state.SkipWithError("the pick missed the prop");
}
BENCHMARK(BM_PanoramaPickProp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
