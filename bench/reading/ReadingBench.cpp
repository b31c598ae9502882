// The reading frame at 1920x1080 with rain and two portraits: the reading template (as
// the game instantiates it) with a full-screen background picture, two animated skeletal
// portraits placed by the portrait layer, a 60-character line typing, and the rain
// overlay (two layers of streaks). Each iteration is one turn of the real frame loop
// (App::Frame: components, tweens, layout, then the draw). Reported per frame:
//   main_ms  — the main thread's own work: everything before the draw (components,
//              routines, tweens, layout) plus the renderer's tree walk, meshes and
//              batching ("build"); GL calls and waits on the driver are not in it;
//   update_ms, build_ms — those two parts;
//   cpu_ms   — the renderer's CPU time in Draw, GL driver work on this thread included;
//   sw_frame_ms — the whole frame until the software rasteriser has finished (glFinish):
//              on a machine without a GPU this is what a player's frame would cost.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
#include "engine/core/Random.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/media/MediaComponents.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/images/RawImage.h"
#include "src/data/JRoledata.h"
#include "src/reading/PanelSpine.h"
#include "src/reading/ReadingComponents.h"
#include "src/reading/TypewriterText.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_ReadingFrameWithRainAndTwoPortraits(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Eng::SdlBackendOptions o;
    o.interactive = false;
    o.offscreen = true;
    o.width = 1920;
    o.height = 1080;
    auto made = Eng::SdlBackend::Create(o);
    if (!made) {
        state.SkipWithError(("no GL context: " + made.error()).c_str());
        return;
    }
    Eng::SdlBackend* backend = made.value().get();
    Eng::App app;
    app.Root().SetScreenSize(backend->DrawableWidth(), backend->DrawableHeight());
    app.SetBackend(std::move(made.value()));
    Eng::RegisterSceneComponents();
    Eng::RegisterUIComponents();
    Eng::RegisterMediaComponents();
    Qel::RegisterReadingComponents();
    const std::filesystem::path src(QEL_SOURCE_DIR);
    auto& templates = Eng::TemplateLibrary::Instance();
    templates.AddFolder(src / "assets" / "templates");
    Eng::Random::Seed(1);
    auto frame = templates.Instantiate("UIReadPanel", app.Root().Layer(Eng::UILayer::Common));
    if (!frame) {
        state.SkipWithError(frame.error().c_str());
        return;
    }
    Eng::Node* root = frame.value();
    const std::filesystem::path media = src / "content" / "demo" / "media";
    if (auto* back = root->Find<Eng::RawImage>("mIvBack")) {
        auto picture = Eng::Texture::Load(media / "bg" / "classroom_313.png");
        if (picture) back->texture = picture.value();
    }
    if (Eng::Node* front = root->Find("mIvFront")) front->SetActive(false);
    root->Find("SkyReadRain")->SetActive(state.range(0) != 0);  // 0: the same frame without rain
    auto* spine = root->Find("PanelSpine")->AddComponent<Qel::PanelSpine>();
    std::vector<std::shared_ptr<Qel::JRoleDataInfo>> roles;
    for (const char* name : {"linmo", "xiaoyu"}) {
        auto bundle = Eng::SkeletonBundle::Load(media / "role" / (std::string(name) + ".unity3di"));
        if (!bundle) {
            state.SkipWithError(bundle.error().c_str());
            return;
        }
        auto role = std::make_shared<Qel::JRoleDataInfo>();
        role->roleid = static_cast<int>(roles.size()) + 1;
        role->spinecover = name;
        std::shared_ptr<void> b = bundle.value();
        role->FuncTargetSpine = [b](const std::string&) { return b; };
        roles.push_back(role);
    }
    spine->ShowSpine(roles, 1);
    auto* line = root->Find<Qel::TypewriterText>("mTvCont");
    const std::string text =
        "走廊尽头的灯忽明忽暗，她听见身后传来缓慢的脚步声，却不敢回头。门把手冰冷潮湿，像是刚被谁握过。雨一直"
        "下，"
        "窗外什么也看不见。";
    app.Step(30);  // warm up: uploads, glyphs, the portraits' first animation
    Eng::Renderer& renderer = backend->GetRenderer();
    double update = 0, build = 0, cpu = 0, sw = 0;
    int n = 0;
    Clock::time_point beforeRender;
    app.AddFrameHook(Eng::FramePhase::BeforeRender, [&beforeRender] { beforeRender = Clock::now(); });
    for (auto _ : state) {
        if (line && !line->IsPlaying()) line->StartSmoothText(text, 3.0f);  // always typing
        const auto t0 = Clock::now();
        app.Frame(1.0f / 60);
        glFinish();  // what is still queued is the rasteriser's, not the main thread's
        const auto t2 = Clock::now();
        const Eng::RenderStats& st = renderer.Stats();
        update += Ms(t0, beforeRender);  // input, components, routines, tweens, layout
        build += st.buildMs;
        cpu += st.cpuMs;
        sw += Ms(t0, t2);
        ++n;
    }
    state.counters["update_ms"] = update / n;
    state.counters["build_ms"] = build / n;
    state.counters["main_ms"] = (update + build) / n;
    state.counters["cpu_ms"] = cpu / n;
    state.counters["sw_frame_ms"] = sw / n;
    state.counters["draw_calls"] = renderer.Stats().drawCalls;
    state.counters["quads"] = renderer.Stats().quads;
}
BENCHMARK(BM_ReadingFrameWithRainAndTwoPortraits)
    ->ArgName("rain")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);

}  // namespace

BENCHMARK_MAIN();
