// qel-update-bench: the three stages of installing an update archive as the game runs
// them, on the real-time frame loop: the resumable download (DownloadManager::DownloadFile
// over the real HTTP client), the streamed MD5 on a worker (FileUtilHelper::GetFileMd5)
// and the extraction on a worker (DownloadManager::UnZipOne, polled every frame instead of
// every 0.1 s). The fixed waits of the update screen (1.5 s, 0.5 s) are not part of any
// stage. For each stage it prints the wall time and the longest main-thread frame.
//
//   qel-update-bench --make-archive FILE [--mb 200]
//   qel-update-bench --url URL --size BYTES --work DIR
// bench/update/run.sh runs it next to curl, md5sum and unzip on the same archive.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/app/App.h"
#include "engine/core/ThreadPool.h"
#include "engine/io/ZipWriter.h"
#include "src/update/DownloadManager.h"
#include "src/update/FileUtilHelper.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A window-less backend paced like the game's window: 60 frames a second of wall time.
// The time a frame spends on the main thread is the frame's time minus that pause.
class PacedBackend final : public Eng::AppBackend {
public:
    bool Interactive() const override { return true; }
    void PumpInput(Eng::EventSystem&) override {}
    void Render(Eng::UIRoot&) override {
        const auto now = Clock::now();
        work = std::chrono::duration<double>(now - frameStart).count();
        const auto next = frameStart + std::chrono::microseconds(16667);
        if (next > now) std::this_thread::sleep_until(next);
        frameStart = Clock::now();
    }
    Clock::time_point frameStart = Clock::now();
    double work = 0;  // main-thread seconds of the last frame
};

struct Stage {
    double seconds = 0;     // wall time of the stage
    double worstFrame = 0;  // longest main-thread frame, seconds
    int frames = 0;         // frames run
};

// Runs frames until `done`, measuring each.
template <class F>
Stage RunFrames(Eng::App& app, PacedBackend& backend, F done) {
    Stage s;
    const auto start = Clock::now();
    backend.frameStart = start;
    auto last = start;
    while (!done()) {
        const auto now = Clock::now();
        app.Frame(static_cast<float>(std::chrono::duration<double>(now - last).count()));
        last = now;
        s.worstFrame = std::max(s.worstFrame, backend.work);
        ++s.frames;
    }
    s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return s;
}

void Print(const char* stage, const Stage& s, double bytes) {
    std::printf("%s seconds=%.3f mbps=%.1f worst_frame_ms=%.2f frames=%d\n", stage, s.seconds,
                bytes / s.seconds / 1e6, s.worstFrame * 1000, s.frames);
}

// A deterministic archive of about `mb` megabytes: pictures and sounds stored as they
// are (as qel-pack stores them) and text-like files deflated.
int MakeArchive(const fs::path& file, int mb) {
    auto zip = Eng::ZipWriter::Create(file);
    if (!zip) {
        std::fprintf(stderr, "%s\n", zip.error().c_str());
        return 1;
    }
    uint64_t x = 0x9E3779B97F4A7C15ull;
    const size_t entry = 2u << 20;
    for (int i = 0; i < mb / 2; ++i) {
        std::string bytes(entry, '\0');
        const bool text = i % 5 == 0;
        for (size_t k = 0; k < entry; k += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            uint64_t v = text ? 0x2020206567616C6Cull + (x & 0x0F0F) : x;
            std::memcpy(bytes.data() + k, &v, 8);
        }
        const std::string name =
            (text ? "Read/text_" : "Read/pic_") + std::to_string(i) + (text ? ".txt" : ".png");
        if (auto st = zip->AddFile(name, bytes, text); !st) {
            std::fprintf(stderr, "%s\n", st.error().c_str());
            return 1;
        }
    }
    if (auto st = zip->Finish(); !st) {
        std::fprintf(stderr, "%s\n", st.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string url, work, make;
    int64_t size = 0;
    int mb = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--url")
            url = v;
        else if (k == "--size")
            size = std::atoll(v.c_str());
        else if (k == "--work")
            work = v;
        else if (k == "--make-archive")
            make = v;
        else if (k == "--mb")
            mb = std::atoi(v.c_str());
    }
    if (!make.empty()) return MakeArchive(make, mb);
    if (url.empty() || work.empty() || size <= 0) {
        std::fprintf(stderr, "usage: qel-update-bench --url URL --size BYTES --work DIR\n");
        return 2;
    }

    Eng::App app;
    auto owned = std::make_unique<PacedBackend>();
    PacedBackend& backend = *owned;
    app.SetBackend(std::move(owned));
    const fs::path dir(work);
    const std::string temp = (dir / "temp_update.zip").string(), final = (dir / "update.zip").string();
    fs::remove(temp);
    fs::remove(final);

    bool ended = false;
    std::string error;
    auto job = Qel::DownloadManager::DownloadFile(
        url, temp, final, size, nullptr, [&](const std::string& e) { error = e; }, [&] { ended = true; });
    Stage download = RunFrames(app, backend, [&] { return ended; });
    if (!error.empty()) {
        std::fprintf(stderr, "download failed: %s\n", error.c_str());
        return 1;
    }
    Print("download", download, static_cast<double>(size));

    std::atomic<bool> hashed{false};
    std::string digest;
    Eng::ThreadPool::Instance().Submit([&] {
        digest = Qel::FileUtilHelper::GetFileMd5(final);
        hashed = true;
    });
    Stage md5 = RunFrames(app, backend, [&] { return hashed.load(); });
    Print("md5", md5, static_cast<double>(size));
    std::printf("md5 digest=%s\n", digest.c_str());

    const fs::path out = dir / "unpacked";
    fs::remove_all(out);
    fs::create_directories(out);
    bool unpacked = false;
    Eng::RoutineRunner runner;
    runner.Start(Qel::DownloadManager::UnZipOne(
        final, out.string(), [&] { unpacked = true; }, nullptr,
        [&](const std::string& e) {
            error = e;
            unpacked = true;
        },
        false, 0));
    Stage unzip = RunFrames(app, backend, [&] { return unpacked; });
    if (!error.empty()) {
        std::fprintf(stderr, "unpack failed: %s\n", error.c_str());
        return 1;
    }
    Print("unpack", unzip, static_cast<double>(size));
    return 0;
}
