// MeasureFrameCost: runs a benchmark's iterations as drawn frames and reports where a
// frame's time goes: update_ms (the frame up to drawing), build_ms (the renderer's mesh
// building), main_ms (both: our main-thread work), cpu_ms (the renderer's CPU time with
// the GL driver's submission), sw_frame_ms (the whole frame, GL finished), quads (when
// the frame drew any) and draw_calls of the last frame. `beforeFrame` runs before each frame, untimed.
#pragma once

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>

#include "engine/app/App.h"
#include "engine/app/SdlBackend.h"
#include "engine/gfx/Renderer.h"

namespace QelBench {

template <class F>
void MeasureFrameCost(benchmark::State& state, Eng::App& app, Eng::SdlBackend& backend, F beforeFrame) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    Clock::time_point beforeDraw;
    const auto hook = app.AddFrameHook(Eng::FramePhase::BeforeRender, [&] { beforeDraw = Clock::now(); });
    const Eng::RenderStats& stats = backend.GetRenderer().Stats();
    double update = 0, build = 0, cpu = 0, sw = 0;
    for (auto _ : state) {
        beforeFrame();
        const auto t0 = Clock::now();
        app.Step(1);
        glFinish();
        const auto t1 = Clock::now();
        update += ms(t0, beforeDraw);
        build += stats.buildMs;
        cpu += stats.cpuMs;
        sw += ms(t0, t1);
    }
    app.RemoveFrameHook(hook);
    const double n = static_cast<double>(state.iterations());
    state.counters["update_ms"] = update / n;
    state.counters["build_ms"] = build / n;
    state.counters["main_ms"] = (update + build) / n;
    state.counters["cpu_ms"] = cpu / n;
    state.counters["sw_frame_ms"] = sw / n;
    if (stats.quads > 0) state.counters["quads"] = stats.quads;  // a 3D scene draws meshes, not quads
    state.counters["draw_calls"] = stats.drawCalls;
}

}  // namespace QelBench
