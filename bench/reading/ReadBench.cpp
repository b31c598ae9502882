// Reading benchmarks over the compiled demo: the reading panel's main-thread work per
// frame while a long line types with two of the demo's portraits on stage; the same frame
// at 1920x1080 with the rain overlay and the portraits placed by the portrait layer, split
// into the main thread's own work and the software-rasterised frame; and the memory
// of full playthroughs (the real server on 127.0.0.1, SQLite in a temporary folder)
// read one after the other in the same process: peak, and the resident size after each.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "bench/FrameCost.h"
#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
#include "engine/core/Allocator.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/tween/Tween.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/gfx/Renderer.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/Audio.h"
#include "engine/media/MediaComponents.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/panels/PanelManager.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/selectables/Button.h"
#include "server/GameServer.h"
#include "src/core/Constant.h"
#include "src/core/GlobalGameData.h"
#include "src/core/GlobalPath.h"
#include "src/core/GromoreUtils.h"
#include "src/core/MainContainer.h"
#include "src/core/StartupHooks.h"
#include "src/core/panels/UIReadPanelData.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/JUserInfo.h"
#include "src/data/PackageReader.h"
#include "src/net/Api.h"
#include "src/net/NetworkService.h"
#include "src/reading/InstallReadingPanel.h"
#include "src/reading/PanelCont.h"
#include "src/reading/PanelReadOption.h"
#include "src/reading/PanelSpine.h"
#include "src/reading/ReadingComponents.h"
#include "src/reading/UIReadPanel.h"
#include "src/res/InstallResourceFramework.h"
#include "src/res/framework/ResMgr.h"
#include "src/ui/InstallShellUI.h"

namespace {

using namespace Qel;
namespace fs = std::filesystem;

const fs::path DEMO = QEL_DEMO_DIR;

// Resident and peak memory of this process, in MiB.
double StatusMiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0;
}

// Every ad is watched to its end at once.
class WatchedAds final : public GromoreUtils {
public:
    void LoadAd(const std::string&, std::shared_ptr<GroMoreInfo> info) override { info->sucCallback(); }
};

// The game's screens over the demo: templates, components, panels, the shared screens,
// both data packages, an SDL offscreen window when one can be made.
struct Scene {
    fs::path root;
    std::unique_ptr<Eng::App> app;
    std::unique_ptr<Eng::PanelManager> panels;
    std::unique_ptr<Server::GameServer> server;
    int players = 0;

    explicit Scene(bool window = true, int width = 1280, int height = 720) {
        std::random_device rd;
        root = fs::temp_directory_path() / ("qel_read_bench_" + std::to_string(rd()));
        fs::create_directories(root / "data");
        Eng::KeyValueStore::SetDefaultPath(root / "data" / "prefs.sqlite3");
        GlobalPath::InitPath((root / "data").string(), (DEMO / "assets").string());
        Eng::Log::SetSink([](Eng::LogLevel, std::string_view) {}, false);
        Eng::RegisterSceneComponents();
        Eng::RegisterUIComponents();
        Eng::RegisterMediaComponents();
        RegisterReadingComponents();
        InstallReadingPanel();
        auto& templates = Eng::TemplateLibrary::Instance();
        templates.AddFolder(fs::path(QEL_SOURCE_DIR) / "assets" / "templates");
        app = std::make_unique<Eng::App>();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Eng::SdlBackendOptions o;
        o.interactive = false;
        o.width = width;
        o.height = height;
        if (auto made = Eng::SdlBackend::Create(o); window && made.ok()) {
            app->Root().SetScreenSize(made.value()->DrawableWidth(), made.value()->DrawableHeight());
            app->SetBackend(std::move(made.value()));
        }
        panels = std::make_unique<Eng::PanelManager>(app->Root(), &templates);
        InstallResourceFramework();
        auto& hooks = StartupHooks::Get();
        for (const char* tag : {"spine", "text", "audioclip", "texture"}) hooks.RegisterResourceCreator(tag);
        hooks.InitResourceFramework();
        InstallShellUI();
        GlobalGameData::InstallDataContext();
        const fs::path cache = DEMO / "assets" / "CS" / "FilesCache";
        GlobalGameData::Instance().GameDataMaps = PackageReader::ReadBaseData(cache / "base_1.dat").value();
        GlobalGameData::Instance().ReadDataMaps = PackageReader::ReadReadData(cache / "read_1.dat").value();
        GromoreUtils::Install(std::make_shared<WatchedAds>());
        PanelCont::TextSpeed = 1;
    }
    ~Scene() {
        panels->CloseAll(Eng::UILayer::Common);
        app->Step(2);
        if (server) server->Stop();
        panels.reset();
        Eng::TweenManager::KillAll();
        app.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    UIReadPanel* Panel() const { return dynamic_cast<UIReadPanel*>(panels->GetPanel(UIReadPanel::Name)); }

    void StartServer() {
        server = std::make_unique<Server::GameServer>();
        Server::GameServerOptions o;
        o.database = "sqlite:" + (root / "server.sqlite").string();
        o.content = DEMO / "server";
        o.threads = 1;
        o.sqliteSynchronousFull = false;
        if (auto st = server->Start(o); !st.ok()) std::fprintf(stderr, "server: %s\n", st.error().c_str());
        Api::ServerAddr = server->ApiUrl();
        MainContainer::Instance().RegisterInstance<INetworkService>(std::make_shared<NetworkService>());
    }

    template <class T>
    std::shared_ptr<T> Call(int cmd, const MsgNetHttp::Fields& fields = {}) {
        bool done = false;
        std::shared_ptr<T> data;
        auto msg = MsgNetHttp::Create(cmd);
        for (const auto& [k, v] : fields) msg->AddBussionInfo(k, v);
        msg->SetActionSuc<T>([&](std::shared_ptr<T> d) {
            data = std::move(d);
            done = true;
        });
        msg->SetActionFail([&](int, const std::string&) { done = true; });
        msg->Send(*MainContainer::Instance().Get<INetworkService>());
        for (int i = 0; i < 600 && !done; ++i) app->Step(1);
        return data;
    }

    // A new player reads the main line to its ending; false when it did not end.
    bool PlayThrough() {
        const std::string pwd = AesEncryptUtil::Encrypt("secret-pass", AesEncryptUtil::LoginKey);
        const std::string name = "bench_reader_" + std::to_string(++players);
        Call<JUserInfo>(Api::UserRegister, {{Constant::USERNAME, name}, {Constant::PWD, pwd}});
        auto user = Call<JUserInfo>(Api::UserLogin, {{Constant::USERNAME, name}, {Constant::PWD, pwd}});
        if (!user) return false;
        GlobalGameData::TempData()->UserInfo = user;
        auto data = std::make_shared<UIReadPanelData>();
        data->ReadInfo = Call<JStartRead>(Api::StartRead);
        panels->Open(UIReadPanel::Name, data);
        std::vector<std::string> picks = {"回教室", "我帮你", "先不管了", "红绳"};
        for (int step = 0; step < 4000; ++step) {
            UIReadPanel* panel = Panel();
            if (!panel) return true;
            if (panel->mPanelReadOption && panel->mPanelReadOption->node()->ActiveInHierarchy()) {
                app->RunFor(0.3f);
                if (Eng::Node* list = panel->mPanelReadOption->node()->Find("PanelOption"))
                    for (Eng::Node* child : list->Children()) {
                        auto* text = child->GetComponentInChildren<Eng::Text>(true);
                        auto* button = child->GetComponent<Eng::Button>();
                        if (!text || !button || picks.empty()) continue;
                        if (text->GetText().find(picks.front()) == std::string::npos) continue;
                        button->Press();
                        picks.erase(picks.begin());
                        break;
                    }
                app->RunFor(0.5f);
                continue;
            }
            app->RunFor(0.25f);
            if (panel->mBtnNext) panel->mBtnNext->Press();
            app->Step(1);
        }
        return false;
    }
};

// A chapter of one long spoken line, written into the files cache.
std::shared_ptr<JConInfo> LongLineChapter(Scene& scene) {
    auto item = std::make_shared<JConInfo>();
    item->conid = 1;
    item->type = eConType::Dialogue1;
    for (int i = 0; i < 12; ++i) item->cont += "钟楼顶上的风大得站不稳，铜钟挂在正中。";
    ChapterContent content{item};
    const fs::path file = scene.root / "data" / "CS" / "FilesCache" / "bench" / "9001.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << PackageReader::EncryptRecord(content);
    auto chapter = std::make_shared<JChapterMap>();
    chapter->chapterid = 9001;
    chapter->pchapterid = 1;
    chapter->confile = "bench/9001.json";
    auto maps = std::make_shared<JReadDataMaps>(*GlobalGameData::Instance().ReadDataMaps);
    maps->chapters.push_back(chapter);
    auto fresh = std::make_shared<JReadDataMaps>();
    fresh->chapters = maps->chapters;
    fresh->replies = maps->replies;
    GlobalGameData::Instance().ReadDataMaps = fresh;
    return item;
}

// Opens the reading panel on the long line's chapter and lets it settle for half a second.
UIReadPanel* OpenLongLine(Scene& scene) {
    LongLineChapter(scene);
    auto data = std::make_shared<UIReadPanelData>();
    data->ReadInfo = std::make_shared<JStartRead>();
    data->ReadInfo->showinfo = std::make_shared<JShowinfo>();
    data->ReadInfo->showinfo->chapterid = 9001;
    PanelCont::TextSpeed = 50;
    scene.panels->Open(UIReadPanel::Name, data);
    for (int i = 0; i < 30; ++i) scene.app->Step(1);
    return scene.Panel();
}

// Main-thread time of one frame of the reading panel while a line types, two portraits
// posing on the portrait layer.
void BM_ReadingFrameTypingWithTwoPortraits(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    UIReadPanel* panel = OpenLongLine(scene);
    if (!panel || !panel->mPanelSpine) {
        state.SkipWithError("no reading panel");
        return;
    }
    const fs::path roles = DEMO / "assets" / "CS" / "FilesCache" / "role";
    int placed = 0;
    for (const char* role : {"linmo.unity3di", "suwan.unity3di"}) {
        auto bundle = Eng::SkeletonBundle::Load(roles / role);
        if (!bundle.ok()) continue;
        if (auto* g = bundle.value()->Instantiate(*panel->mPanelSpine->node(), bundle.value())) {
            g->SetAnimation("emoji_stand", true);
            g->node()->Transform().SetLocalPosition(Eng::Vec3{placed ? 400.0f : -400.0f, -100, 0});
            ++placed;
        }
    }
    if (placed != 2) {
        state.SkipWithError("portraits did not load");
        return;
    }
    double worstMs = 0;
    for (auto _ : state) {
        if (!panel->IsTyping()) {
            state.PauseTiming();
            panel->mPanelCont->ShowCont(*panel->mCurrCont, PanelCont::GetPlayDuration(*panel->mCurrCont),
                                        nullptr);
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        scene.app->Step(1);
        worstMs = std::max(
            worstMs,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["max_frame_ms"] = worstMs;
}
// 0: the game's side alone (no renderer); 1: with the offscreen renderer drawing the frame.
BENCHMARK(BM_ReadingFrameTypingWithTwoPortraits)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

// The reading frame at 1920x1080 with rain and two portraits: the long line typing, the
// two demo portraits placed and lit by the portrait layer (the speaker on the left), the
// rain overlay shown as the weather of an item, drawn offscreen. Per frame:
//   main_ms     the main thread's own work: the frame before the draw (input, components,
//               routines, tweens, layout: update_ms) and the renderer's tree walk, meshes
//               and batching (build_ms); no GL calls, no waits on the driver;
//   cpu_ms      the renderer's CPU time in Draw, the GL driver's work on this thread included;
//   sw_frame_ms the whole frame until the software rasteriser has finished (glFinish).
// 1: with rain; 0: the same frame without it.
void BM_ReadingFrameWithRainAndTwoPortraits(benchmark::State& state) {
    Scene scene(true, 1920, 1080);
    auto* backend = dynamic_cast<Eng::SdlBackend*>(&scene.app->Backend());
    if (!backend) {
        state.SkipWithError("no offscreen GL window");
        return;
    }
    UIReadPanel* panel = OpenLongLine(scene);
    if (!panel || !panel->mPanelSpine) {
        state.SkipWithError("no reading panel");
        return;
    }
    const fs::path roles = DEMO / "assets" / "CS" / "FilesCache" / "role";
    std::vector<std::shared_ptr<JRoleDataInfo>> onStage;
    for (const char* role : {"linmo", "suwan"}) {
        auto bundle = Eng::SkeletonBundle::Load(roles / (std::string(role) + ".unity3di"));
        if (!bundle.ok()) continue;
        auto info = std::make_shared<JRoleDataInfo>();
        info->roleid = static_cast<int>(onStage.size()) + 1;
        info->spinecover = std::string("role/") + role;
        std::shared_ptr<void> b = bundle.value();
        info->FuncTargetSpine = [b](const std::string&) { return b; };
        onStage.push_back(info);
    }
    panel->mPanelSpine->ShowSpine(onStage, 1);
    if (panel->mPanelSpine->Roles().size() != 2) {
        state.SkipWithError("portraits did not load");
        return;
    }
    if (state.range(0)) panel->ShowWeather(eWeatherType::TYPE_RAIN);
    for (int i = 0; i < 30; ++i) scene.app->Step(1);  // uploads, glyphs, the first poses
    QelBench::MeasureFrameCost(state, *scene.app, *backend, [&] {
        if (!panel->IsTyping())
            panel->mPanelCont->ShowCont(*panel->mCurrCont, PanelCont::GetPlayDuration(*panel->mCurrCont),
                                        nullptr);
    });
}
BENCHMARK(BM_ReadingFrameWithRainAndTwoPortraits)
    ->ArgName("rain")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(240);

// Three full playthroughs of the demo's main line in the same process (a new player each,
// the server in this process too): the peak resident size, and the resident size after
// each once the allocator has given back what it holds free. 0: no renderer; 1: offscreen.
void BM_PlaythroughMemory(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    scene.StartServer();
    double first = 0, second = 0;
    bool ok = true;
    for (auto _ : state) {
        std::vector<double> after;
        for (int run = 0; run < 3; ++run) {
            ok = scene.PlayThrough() && ok;
            for (int i = 0; i < 60; ++i) scene.app->Step(1);
            // Freed memory the allocator still holds (worker threads' arenas) is given
            // back first, so what stays is what the game still references.
            malloc_trim(0);
            after.push_back(StatusMiB("VmRSS:"));
            // What the game still holds after the panel closed: nothing should be left.
            std::fprintf(
                stderr, "playthrough %d: rss %.1f MiB, tweens %d, routines %d, components %d, resources %d\n",
                run + 1, after.back(), Eng::TweenManager::ActiveCount(), Eng::RoutineRunner::TotalCount(),
                Eng::SceneTree::LiveComponentCount(), ResMgr::Instance().LiveCount());
        }
        first = after[0];
        second = after[1];
        state.counters["rss_after_3rd_MiB"] = after[2];
    }
    if (!ok) state.SkipWithError("a playthrough did not reach its ending");
    state.counters["peak_MiB"] = StatusMiB("VmHWM:");
    state.counters["rss_after_1st_MiB"] = first;
    state.counters["rss_after_2nd_MiB"] = second;
    state.counters["growth_pct"] = first > 0 ? (second - first) / first * 100.0 : 0;
}
BENCHMARK(BM_PlaythroughMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    Eng::TuneAllocator();  // as the game starts
    Eng::Audio::Init(Eng::AudioOutput::Loopback);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Eng::Audio::Shutdown();
    return 0;
}
