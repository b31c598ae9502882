// bench_res: loads the resources of a typical content item (a 1920x1080 background, two
// portrait bundles, three clips) through the read-ahead cache on a frame loop that does not
// wait for workers, and reports the longest frame of main-thread work while they load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/app/App.h"
#include "engine/core/RandomStream.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Files.h"
#include "engine/io/ZipWriter.h"
#include "src/core/GlobalPath.h"
#include "src/core/QelUtils.h"
#include "src/core/StartupHooks.h"
#include "src/data/JConInfo.h"
#include "src/res/InstallResourceFramework.h"
#include "src/res/ResQFCacheFileHelper.h"
#include "tests/engine/io/TempDir.h"
#include "tests/src/res/TestAudioFiles.h"

namespace {

// A window-less backend driven like the real-time loop: no waiting for pending work.
class RealTimeNoWindow final : public Eng::AppBackend {
public:
    bool Interactive() const override { return true; }
    void PumpInput(Eng::EventSystem&) override {}
    void Render(Eng::UIRoot&) override {}
};

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs() {
    // This clock counts only CPU time the calling thread used, so worker threads and sleeps add
    // nothing. A reading has meaning only as a difference between two calls on the same thread.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// ofstream does not create folders, hence the first step. The stream is a temporary that closes at
// the end of its statement, so the bytes are in the file when this returns.
void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Gets the encoded bytes by saving to tmp and reading that file back; an unreadable file gives an
// empty string. The fixed seed makes the noise the same on every call.
std::string Png(int w, int h, const std::filesystem::path& tmp) {
    Eng::Texture tex(w, h);
    Eng::RandomStream rng(7);
    uint8_t* p = tex.MutablePixels();
    // Smooth gradients with noise: compresses like a painted background, not like a flat fill.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            // x stays below w, so the result fits a byte: at w = 1920, x = 960 gives 127 and x =
            // 1919 gives 254.
            p[0] = static_cast<uint8_t>((x * 255) / w);
            p[1] = static_cast<uint8_t>((y * 255) / h);
            p[2] = static_cast<uint8_t>(rng.Range(0, 40));
            p[3] = 255;
        }
    (void)tex.SavePng(tmp);
    return Eng::ReadFile(tmp).value_or(std::string());
}

std::string Bundle(const std::filesystem::path& tmp, int page) {
    const std::string json = R"({"skeleton":{"spine":"3.8"},"bones":[{"name":"root"}],
      "slots":[{"name":"body","bone":"root","attachment":"body"}],
      "skins":[{"name":"default","attachments":{"body":{"body":{"width":400,"height":900}}}}],
      "animations":{"emoji_stand":{}}})";
    // The region is 400 by 900, the size of the attachment in the JSON, and starts at 0, 0, so
    // page must be at least 900; the caller passes 1024.
    const std::string atlas = "page.png\nsize: " + std::to_string(page) + ", " + std::to_string(page) +
                              "\nbody\nbounds: 0, 0, 400, 900\n";
    {
        // The inner scope destroys the writer before the archive is read back. The picture is
        // added with false, which stores it as it is, since PNG data is already compressed.
        auto zip = Eng::ZipWriter::Create(tmp);
        (void)zip.value().AddFile("hero.json", json);
        (void)zip.value().AddFile("hero.atlas", atlas);
        (void)zip.value().AddFile("page.png", Png(page, page, tmp.string() + ".png"), false);
        (void)zip.value().Finish();
    }
    return Eng::ReadFile(tmp).value_or(std::string());
}

void BM_ItemResourcesLoad(benchmark::State& state) {
    const Eng::Test::TempDir tmp("bench-res");
    const auto& root = tmp.path();
    const auto cache = root / "data" / "CS" / "FilesCache";
    Write(cache / "bg" / "night.png", Png(1920, 1080, root / "bg.png"));
    // The files carry the spine suffix, while spinecover below holds the bare path.
    for (const char* r : {"roles/a", "roles/b"})
        Write(cache / (r + Qel::QelUtils::getSpineSuffix(true)), Bundle(root / "b.zip", 1024));
    Write(cache / "s" / "door.wav", QelTest::WavBytes(1.5f, 44100, 330.0, 1));
    Write(cache / "v" / "line.wav", QelTest::WavBytes(4.0f, 44100, 330.0, 1));
    Write(cache / "m" / "theme.wav", QelTest::WavBytes(20.0f, 44100, 330.0, 2));
    GlobalPath::InitPath((root / "data").string(), (root / "assets").string());

    Eng::App app;
    app.SetBackend(std::make_unique<RealTimeNoWindow>());
    Qel::InstallResourceFramework();
    auto& hooks = Qel::StartupHooks::Get();
    for (const char* tag : {"spine", "text", "audioclip", "texture"}) hooks.RegisterResourceCreator(tag);
    hooks.InitResourceFramework();

    // One item naming one background, two portraits and three clips (sound, voice, music). The
    // loop below waits for exactly these counts, so a change here needs the same change there.
    auto con = std::make_shared<Qel::JConInfo>();
    con->bginfo = std::make_shared<Qel::JBginfo>();
    con->bginfo->bgfile = "bg/night.png";
    con->sounds = {"s/door.wav"};
    con->voices = {"v/line.wav"};
    con->bgmfile = "m/theme.wav";
    con->roledata = std::make_shared<Qel::JRoledata>();
    for (const char* r : {"roles/a", "roles/b"}) {
        auto role = std::make_shared<Qel::JRoleDataInfo>();
        role->spinecover = r;
        con->roledata->to.push_back(role);
    }

    double worstMs = 0;     // longest frame, wall clock (includes being descheduled)
    double worstCpuMs = 0;  // longest frame, CPU time of the main thread
    int64_t frames = 0;
    for (auto _ : state) {
        // All iterations share con, so what the previous load left in CacheInfo is dropped before
        // a new helper takes the item.
        con->CacheInfo.reset();
        Qel::ResQFCacheFileHelper helper({con}, 3);
        auto start = std::chrono::steady_clock::now();
        bool done = false;
        while (!done) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = ThreadCpuMs();
            // Game time advances a fixed 1/60 s per frame, whatever the wall clock says. Both
            // clocks are read right around this call, so the sleep below is in neither maximum.
            app.Frame(1.0f / 60.0f);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worstMs = std::max(worstMs, ms);
            worstCpuMs = std::max(worstCpuMs, ThreadCpuMs() - c0);
            ++frames;
            // Tested after the frame, so the frame in which the last resource arrives is measured
            // too.
            done = helper.TextureContainer().Count() == 1 && helper.SpineContainer().Count() == 2 &&
                   helper.AudioContainer().Count() == 3;
            // The limit is wall time for one load. The break leaves only the frame loop, so
            // OnDestory still runs for this helper.
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
                std::fprintf(stderr, "arrived: texture %d, portraits %d, clips %d\n",
                             helper.TextureContainer().Count(), helper.SpineContainer().Count(),
                             helper.AudioContainer().Count());
                state.SkipWithError("resources did not arrive");
                break;
            }
            // The rest of a 60 Hz frame, as the real loop would spend presenting.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        helper.OnDestory();
    }
    // Both maxima cover all iterations together, while the frame count is divided by their number:
    // 250 frames over 10 loads would show as 25.
    state.counters["max_frame_ms"] = worstMs;
    state.counters["max_frame_cpu_ms"] = worstCpuMs;
    state.counters["frames_per_load"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
// The files are built before the timed loop and stay out of the reported time. The 4 ms sleeps are
// inside it, so 25 frames add at least 100 ms to a load; the frame counters show the main-thread
// cost.
BENCHMARK(BM_ItemResourcesLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
