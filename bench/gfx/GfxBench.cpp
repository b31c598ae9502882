// Graphics benchmarks. A reading-like frame at 1920x1080 (full-screen background,
// two portraits of 40 parts each, a 200-glyph line re-laid-out every frame as the
// typewriter does, one post effect): our own work in the frame ("build_ms": walk,
// meshes, text layout, batching), the main thread's CPU time in Draw with the GL
// driver's share ("cpu_ms"), the wall time until the last GL call returned
// ("issue_wall_ms", which includes waits on the software rasteriser), the time
// until the rasteriser has finished ("gpu_wall_ms"), and the draw calls. Then 1,000 CJK glyphs never seen
// before: rasterising, packing and uploading them.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/core/Utf16.h"
#include "engine/gfx/Graphic.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/effects/PostEffects.h"
#include "engine/gfx/text/Font.h"
#include "engine/gfx/text/GlyphAtlas.h"
#include "engine/gfx/text/TextLayout.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"

using namespace Eng;

namespace {

// A text graphic as the UI text widget builds it.
class BenchText : public Graphic {
public:
    std::string text;
    TextSettings settings;
    std::shared_ptr<Texture> MainTexture() const override { return TextLayout::AtlasTexture(); }
    void PopulateMesh(MeshData& mesh) override {
        TextLayout::Layout(text, settings, LocalRect(), mesh);
        // The typewriter's soft edge: alpha by character position.
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            mesh.vertices[i].color.a = (i / 4) < 150 ? 1.0f : 0.3f;
    }
};

// One portrait: many textured parts sharing the portrait's atlas, as a skeleton draws.
class Portrait : public Graphic {
public:
    void PopulateMesh(MeshData& mesh) override {
        for (int i = 0; i < 40; ++i) {
            const float x = -300 + (i % 8) * 75.0f, y = -400 + (i / 8) * 160.0f;
            mesh.AddRect(Rect{x, y, 120, 200}, Rect{(i % 8) / 8.0f, (i / 8) / 5.0f, 0.125f, 0.2f}, color);
        }
    }
};

struct Context {
    SDL_Window* window = nullptr;
    Renderer renderer;
    bool ok = false;
    std::string error;
    Context() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        for (int profile : {SDL_GL_CONTEXT_PROFILE_ES, SDL_GL_CONTEXT_PROFILE_CORE}) {
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, profile == SDL_GL_CONTEXT_PROFILE_ES ? 0 : 3);
            window = SDL_CreateWindow("bench", 0, 0, 1920, 1080, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!window) continue;
            if (SDL_GLContext c = SDL_GL_CreateContext(window)) {
                SDL_GL_MakeCurrent(window, c);
                SDL_GL_SetSwapInterval(0);
                auto status = renderer.Init();
                ok = status.ok();
                if (!ok) error = status.error();
                return;
            }
            SDL_DestroyWindow(window);
            window = nullptr;
        }
        error = SDL_GetError();
    }
};

Context& Ctx() {
    static Context ctx;
    return ctx;
}

std::shared_ptr<Texture> Picture(int w, int h, uint8_t seed) {
    auto t = std::make_shared<Texture>(w, h);
    uint8_t* p = t->MutablePixels();
    for (int i = 0; i < w * h; ++i) {
        p[i * 4 + 0] = static_cast<uint8_t>(i * 7 + seed);
        p[i * 4 + 1] = static_cast<uint8_t>(i / w + seed);
        p[i * 4 + 2] = seed;
        p[i * 4 + 3] = 255;
    }
    return t;
}

void BM_ReadingFrame(benchmark::State& state) {
    Context& ctx = Ctx();
    if (!ctx.ok) {
        state.SkipWithError(("no GL context: " + ctx.error).c_str());
        return;
    }
    UIRoot root(1920, 1080);
    Node* layer = root.Layer(UILayer::Common);
    Node* bg = layer->CreateChild("background");
    bg->Transform().SetSizeDelta(Vec2{1920, 1080});
    bg->AddComponent<Graphic>()->texture = Picture(1920, 1080, 20);
    for (int i = 0; i < 2; ++i) {
        Node* p = layer->CreateChild("portrait");
        p->Transform().SetAnchoredPosition(Vec2{i == 0 ? -500.0f : 500.0f, 0});
        p->AddComponent<Portrait>()->texture = Picture(1024, 1024, static_cast<uint8_t>(60 + i * 50));
    }
    Node* box = layer->CreateChild("textbox");
    box->Transform().SetAnchoredPosition(Vec2{0, -380});
    box->Transform().SetSizeDelta(Vec2{1600, 240});
    box->AddComponent<Graphic>()->color = Color{0.1f, 0.1f, 0.13f, 0.92f};
    Node* line = box->CreateChild("line");
    line->Transform().SetSizeDelta(Vec2{1560, 220});
    auto* text = line->AddComponent<BenchText>();
    std::string s = "<color=#FFD800><size=45>深夜</size></color>，";
    const std::u16string pool =
        u"走廊尽头的灯忽明忽暗，她听见身后传来缓慢的脚步声，却不敢回头。门把手冰冷潮湿，像是刚被谁握过。";
    while (Utf16Length(s) < 200) s += ToUtf8(pool.substr(Utf16Length(s) % pool.size(), 1));
    text->text = s;
    text->settings.fontSize = 36;
    PostEffects::Get().Reset();
    PostEffects::Get().grayScale.enabled = true;
    PostEffects::Get().grayScale.Fade = 0.5f;

    // Warm up: shaders, uploads, glyphs.
    ctx.renderer.Draw(root);
    glFinish();
    double cpu = 0, wall = 0, build = 0, issue = 0;
    int drawCalls = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        text->SetVerticesDirty();
        ctx.renderer.Draw(root);
        glFinish();
        wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpu += ctx.renderer.Stats().cpuMs;
        build += ctx.renderer.Stats().buildMs;
        issue += ctx.renderer.Stats().wallMs;
        drawCalls = ctx.renderer.Stats().drawCalls;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = build / n;
    state.counters["cpu_ms"] = cpu / n;
    state.counters["issue_wall_ms"] = issue / n;
    state.counters["gpu_wall_ms"] = wall / n;
    state.counters["draw_calls"] = drawCalls;
    state.counters["quads"] = ctx.renderer.Stats().quads;
    PostEffects::Get().Reset();
}
BENCHMARK(BM_ReadingFrame)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_Upload1000NewCjkGlyphs(benchmark::State& state) {
    Context& ctx = Ctx();
    if (!ctx.ok || !Font::Default()) {
        state.SkipWithError("no GL context or no CJK font");
        return;
    }
    // 1,000 distinct ideographs, laid out as one text.
    std::string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 1000; ++c) AppendUtf8(text, c);
    UIRoot root(1920, 1080);
    Node* n = root.Layer(UILayer::Common)->CreateChild("text");
    n->Transform().SetSizeDelta(Vec2{1900, 1060});
    auto* g = n->AddComponent<BenchText>();
    g->text = text;
    g->settings.fontSize = 36;
    g->settings.verticalOverflow = VerticalWrapMode::Overflow;
    int glyphs = 0;
    double rasterise = 0, upload = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GlyphAtlas::Shared().Clear();
        ctx.renderer.Draw(root);  // uploads the cleared atlas outside the timing
        glFinish();
        g->SetVerticesDirty();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        g->GetMesh();  // rasterise and pack 1,000 new glyphs
        const auto t1 = std::chrono::steady_clock::now();
        ctx.renderer.Draw(root);  // upload the atlas rows and draw
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        rasterise += std::chrono::duration<double, std::milli>(t1 - t0).count();
        upload += std::chrono::duration<double, std::milli>(t2 - t1).count();
        glyphs = GlyphAtlas::Shared().GlyphCount();
    }
    state.counters["rasterise_ms"] = rasterise / state.iterations();
    state.counters["upload_draw_ms"] = upload / state.iterations();
    state.counters["glyphs"] = glyphs;
    state.counters["atlas_h"] = GlyphAtlas::Shared().GetTexture()->Height();
}
BENCHMARK(BM_Upload1000NewCjkGlyphs)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
