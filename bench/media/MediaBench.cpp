// Media benchmarks. Inputs are generated into a temporary directory at start-up:
// a 1920x1080 picture as PNG and JPEG, a 10 s stereo OGG, two portrait bundles (1024x1024
// atlas pages). Pictures are decoded by the engine's Texture::Decode and, for comparison,
// by stb_image and SDL_image into the same RGBA8 pixels.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stb_image.h>
#include <stb_image_write.h>
#ifdef QEL_BENCH_SDL_IMAGE
#include <SDL_image.h>
#endif

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Files.h"
#include "engine/media/Audio.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/scene/Node.h"

using namespace Eng;
namespace fs = std::filesystem;

namespace {

// Generated inputs, made once.
struct Inputs {
    fs::path dir;            // temporary directory
    std::string pngBytes;    // 1920x1080 picture
    std::string jpegBytes;   // the same picture as a JPEG (quality 90)
    std::string oggBytes;    // 10 s stereo music
    fs::path png, ogg, wav;  // the same on disk, plus a short clip
    fs::path bundles[2];     // portrait bundle directories

    // Writes each input to disk and reads the encoded picture and music back, so the in-memory
    // strings hold the same bytes as the files. The folder name is random to keep separate runs
    // apart, while the content comes from a fixed seed.
    Inputs() {
        dir = fs::temp_directory_path() / ("qel_media_bench_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        std::mt19937 rng(7);
        Texture pic(1920, 1080);
        uint8_t* px = pic.MutablePixels();
        // A photo-like picture: gradients plus noise, so PNG cannot compress it to nothing.
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) {
                // Four bytes per pixel, row by row: x = 2, y = 1 starts at byte (1920 + 2) * 4 =
                // 7688.
                uint8_t* p = px + (size_t(y) * 1920 + x) * 4;
                // The gradient gives 127 at x = 960, and the noise adds 0 to 15 to it.
                p[0] = uint8_t(x * 255 / 1920 + rng() % 16);
                p[1] = uint8_t(y * 255 / 1080 + rng() % 16);
                p[2] = uint8_t((x + y) % 256);
                p[3] = 255;
            }
        png = dir / "bg.png";
        (void)pic.SavePng(png);
        // If the file cannot be read, the string is left empty and the constructor carries on.
        pngBytes = ReadFile(png).value_or("");
        // stb hands over the JPEG in pieces, so the callback has to append to the string and not
        // assign it.
        stbi_write_jpg_to_func(
            [](void* to, void* data, int size) {
                static_cast<std::string*>(to)->append(static_cast<char*>(data), size);
            },
            &jpegBytes, 1920, 1080, 4, pic.Pixels(), 90);
        ogg = dir / "music.ogg";
        WriteSound(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 10.0, 2);
        oggBytes = ReadFile(ogg).value_or("");
        wav = dir / "click.wav";
        // One second of mono 16-bit PCM, the short clip that the loading benchmark requests twice.
        WriteSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0, 1);
        for (int b = 0; b < 2; ++b) {
            bundles[b] = dir / ("role" + std::to_string(b));
            fs::create_directories(bundles[b]);
            Texture page(1024, 1024);
            uint8_t* q = page.MutablePixels();
            // Noise in all four channels leaves PNG almost nothing to compress, so the pages stay
            // large on disk. The generator runs on between bundles, which gives each its own page.
            for (size_t i = 0; i < size_t(1024) * 1024 * 4; ++i) q[i] = uint8_t(rng());
            (void)page.SavePng(bundles[b] / "role.png");
            // The temporary stream is flushed and closed at the end of the statement. The region
            // names body and head must match the attachment names in the JSON below; body takes
            // the left half of the page, head a 512x512 square beside it.
            std::ofstream(bundles[b] / "role.atlas")
                << "role.png\nsize: 1024, 1024\nbody\nbounds: 0, 0, 512, 1024\n"
                   "head\nbounds: 512, 0, 512, 512\n";
            // The neck bone sits 400 units above the root and carries the head. The animation
            // turns it from 0 to 5 degrees and back over two seconds, with a curved first segment.
            // Its name, emoji_stand, is the one the loading benchmark asks for, so both must
            // change together.
            std::ofstream(bundles[b] / "role.json") << R"({"skeleton":{"spine":"3.8.99"},
              "bones":[{"name":"root"},{"name":"neck","parent":"root","y":400}],
              "slots":[{"name":"body","bone":"root","attachment":"body"},{"name":"head","bone":"neck","attachment":"head"}],
              "skins":[{"name":"default","attachments":{"body":{"body":{"width":512,"height":1024}},"head":{"head":{"width":512,"height":512}}}}],
              "animations":{"emoji_stand":{"bones":{"neck":{"rotate":[{"angle":0,"curve":0.25,"c3":0.75},{"time":1,"angle":5},{"time":2,"angle":0}]}}}}})";
        }
    }
    // Runs at program exit, since the only instance is a static. The error_code overload keeps a
    // failed removal from throwing out of the destructor.
    ~Inputs() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Writes a sine tone at 48 kHz, or leaves no file when the output cannot be opened. Channel c
    // advances (c + 1) * 0.05 radians per sample, about 382 Hz for the first and twice that for
    // the second, so stereo channels differ.
    static void WriteSound(const fs::path& file, int format, double seconds, int channels) {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
        if (!f) return;
        auto n = size_t(seconds * 48000);
        // Samples are interleaved, one float per channel in each frame: 10 s of stereo is 480,000
        // frames and 960,000 floats.
        std::vector<float> s(n * size_t(channels));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                s[i * size_t(channels) + size_t(c)] = 0.4f * float(std::sin(i * 0.05 * (c + 1)));
        // This call counts frames, not single samples, so n is passed without multiplying by the
        // channels.
        sf_writef_float(f, s.data(), sf_count_t(n));
        sf_close(f);
    }
};

// The first call generates all the inputs, which is slow, so the decode benchmarks fetch their
// bytes before the timed loop.
Inputs& In() {
    static Inputs in;
    return in;
}

enum class Decoder { Engine, StbImage, SdlImage };
enum class Format { Png, Jpeg };

// RGBA8 pixels of `bytes` by one decoder; null when it failed.
std::shared_ptr<Texture> DecodeWith(Decoder decoder, const std::string& bytes) {
    switch (decoder) {
        case Decoder::Engine: {
            auto tex = Texture::Decode(bytes);
            return tex.ok() ? tex.value() : nullptr;
        }
        case Decoder::StbImage: {
            int w = 0, h = 0, n = 0;
            // The final 4 makes stb return RGBA whatever the file holds, while n receives the
            // channel count of the source. A JPEG therefore gets an opaque alpha channel.
            stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                int(bytes.size()), &w, &h, &n, 4);
            if (!px) return nullptr;
            auto tex = std::make_shared<Texture>(w, h);
            tex->UpdateRect(0, 0, w, h, px, 0);
            stbi_image_free(px);
            return tex;
        }
        case Decoder::SdlImage: {
#ifdef QEL_BENCH_SDL_IMAGE
            // The final 1 makes SDL_image close the stream itself, on failure too, so no cleanup
            // is needed here.
            SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
            if (!loaded) return nullptr;
            // The loaded surface keeps whatever format the codec chose. RGBA32 means the byte
            // order R, G, B, A on either endianness, the same layout as the other decoders
            // produce.
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
            if (!rgba) return nullptr;
            auto tex = std::make_shared<Texture>(rgba->w, rgba->h);
            // SDL may pad its rows, so the surface's pitch is passed along with the pixels.
            tex->UpdateRect(0, 0, rgba->w, rgba->h, static_cast<const uint8_t*>(rgba->pixels), rgba->pitch);
            SDL_FreeSurface(rgba);
            return tex;
#else
            // Without SDL_image the null result makes the benchmark skip itself with an install
            // hint.
            return nullptr;
#endif
        }
    }
    return nullptr;
}

// One 1920x1080 picture decoded to RGBA8 per iteration.
void BM_DecodePicture1920x1080(benchmark::State& state, Decoder decoder, Format format) {
    const std::string& bytes = format == Format::Png ? In().pngBytes : In().jpegBytes;
    // One untimed trial decode finds a missing decoder or bad input before the measurement starts.
    if (!DecodeWith(decoder, bytes)) {
        state.SkipWithError(decoder == Decoder::SdlImage
                                ? "SDL_image is not installed (scripts/setup-deps bench)"
                                : "the picture does not decode");
        return;
    }
    for (auto _ : state) {
        // The texture dies at the end of each pass, so allocating and freeing its pixels is part
        // of the measured time.
        auto tex = DecodeWith(decoder, bytes);
        benchmark::DoNotOptimize(tex);
    }
    // These are compressed bytes, so the throughput of PNG and JPEG cannot be compared with each
    // other; pictures/s can.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["pictures/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_DecodePicture1920x1080, png_engine, Decoder::Engine, Format::Png)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePicture1920x1080, png_stb_image, Decoder::StbImage, Format::Png)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePicture1920x1080, png_sdl_image, Decoder::SdlImage, Format::Png)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePicture1920x1080, jpeg_engine, Decoder::Engine, Format::Jpeg)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePicture1920x1080, jpeg_stb_image, Decoder::StbImage, Format::Jpeg)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodePicture1920x1080, jpeg_sdl_image, Decoder::SdlImage, Format::Jpeg)
    ->Unit(benchmark::kMillisecond);

void BM_DecodeOgg10sStereo(benchmark::State& state) {
    const std::string& bytes = In().oggBytes;
    for (auto _ : state) {
        // Decodes from memory, which keeps disk reads out of the result.
        auto clip = AudioClip::Decode(bytes, "music.ogg");
        benchmark::DoNotOptimize(clip);
    }
    // Seconds of sound decoded per second of wall time.
    state.counters["audio_s/s"] =
        benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeOgg10sStereo)->Unit(benchmark::kMillisecond);

// One load wave: the background picture, two portraits and three clips are loaded on the
// worker pool while the main thread runs 1/60 s frames: draining the queue, making the
// portraits and playing the clips as they arrive, posing the portraits and rendering audio.
// Reports the longest frame's main-thread work.
void BM_MainThreadFrameWhileLoading(benchmark::State& state) {
    // Initialised once for all iterations and paired with the Shutdown after the counters.
    Audio::Init(AudioOutput::Loopback);
    double worstMs = 0, sumMs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        Node* root = Node::Create("root");
        // One background, two bundles and three clips. Each completion lowers the count once,
        // whether the load succeeded or not, so the frame loop ends even when files are missing. A
        // load added here must raise the number.
        int pending = 6;
        std::shared_ptr<Texture> background;
        std::vector<SkeletonGraphic*> portraits;
        ThreadPool::Instance().Submit([&] {
            auto tex = Texture::Load(In().png);
            // The worker only decodes; the result is moved into a queued task, so background and
            // pending are changed on the thread that drains the queue. The references stay valid
            // because the iteration waits for pending to reach zero.
            MainThreadQueue::Post([&, tex = std::move(tex)]() mutable {
                if (tex.ok()) background = tex.value();
                --pending;
            });
        });
        for (auto& b : In().bundles)
            SkeletonBundle::LoadAsync(b, [&](Result<std::shared_ptr<SkeletonBundle>> r) {
                if (r.ok()) {
                    auto* g = r.value()->Instantiate(*root, r.value());
                    g->SetAnimation("emoji_stand", true);
                    portraits.push_back(g);
                }
                --pending;
            });
        for (const auto& clip : {In().ogg, In().wav, In().wav})
            AudioClip::LoadAsync(clip, [&](Result<std::shared_ptr<AudioClip>> r) {
                if (r.ok()) Audio::PlaySound(r.value());
                --pending;
            });
        while (pending > 0) {
            // The clock covers draining, posing, meshing and audio, but not the sleep at the end
            // of the frame.
            auto t0 = std::chrono::steady_clock::now();
            // Draining comes first, so portraits that arrive in this frame are also posed in it,
            // and the list does not grow while it is being walked.
            MainThreadQueue::Drain();
            for (auto* g : portraits) {
                // Animation moves by a fixed 1/60 s however long the frame really took. The pose
                // must advance before the mesh is built from it.
                g->Advance(1.f / 60);
                MeshData mesh;
                g->PopulateMesh(mesh);
                benchmark::DoNotOptimize(mesh);
            }
            Audio::RenderFrame(1.f / 60);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // The maximum is kept over all iterations, so one slow frame in any load wave decides
            // max_frame_ms.
            worstMs = std::max(worstMs, ms);
            sumMs += ms;
            ++frames;
            // Real frames pass faster than 60 per second: each lasts its own work plus about 2 ms,
            // which makes more of them fall within the loading time.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the rest of a frame
        }
        Audio::StopAllSounds();
        // The portraits were created under this root, so their raw pointers must not be used after
        // this call; the vector goes out of scope right behind it.
        root->DestroyImmediate();
    }
    state.counters["max_frame_ms"] = worstMs;
    state.counters["mean_frame_ms"] = frames ? sumMs / double(frames) : 0;
    Audio::Shutdown();
}
BENCHMARK(BM_MainThreadFrameWhileLoading)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
