// One frame of the engine core under load: 10,000 running tweens advanced plus 10,000
// suspended routines resumed, as the frame loop does it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"

namespace {

// Times tweens and routines together and then each alone, so a change in the combined frame can be
// traced to one side. The combined run builds a Scene, whose tweens write into its own vectors and
// whose routines bump a shared counter, and then repeats Frame. Tweens are driven through static
// TweenManager calls, so each benchmark that starts them also kills them before its storage goes
// away.
constexpr int COUNT = 10000;
constexpr float FRAME = 1.0f / 60.0f;

Eng::Routine Ticker(int* counter) {
    while (true) {
        ++*counter;
        co_await Eng::NextFrame();
    }
}

// Counts after the wait, unlike Ticker, which counts before suspending; 0.5 s is 30 frames of 1/60
// s, so most frames leave a waiter suspended.
Eng::Routine Waiter(int* counter) {
    while (true) {
        co_await Eng::Wait(0.5f);
        ++*counter;
    }
}

// The tweens keep raw pointers into floats and points, so neither vector may be resized while they
// run.
struct Scene {
    std::vector<float> floats = std::vector<float>(COUNT / 2);          // tweened floats
    std::vector<Eng::Vec2> points = std::vector<Eng::Vec2>(COUNT / 2);  // tweened positions
    Eng::RoutineRunner runner;                                          // owner of the routines
    int ticks = 0;                                                      // routine resumptions

    explicit Scene(bool waiters) {
        // Each pass starts two tweens, one float and one Vec2, so 5,000 passes give 10,000 endless
        // ones.
        for (int i = 0; i < COUNT / 2; ++i) {
            float* f = &floats[i];
            Eng::Tween::To([f] { return *f; }, [f](float v) { *f = v; }, 1.0f, 2.0f)
                ->SetLoops(-1, Eng::LoopType::Yoyo)
                ->SetEase(Eng::Ease::InOutQuad);
            Eng::Vec2* p = &points[i];
            Eng::Tween::To([p] { return *p; }, [p](Eng::Vec2 v) { *p = v; }, Eng::Vec2{100, 50}, 1.5f)
                ->SetLoops(-1, Eng::LoopType::Restart);
        }
        // With waiters set, odd indices wait: 5,000 Waiters and 5,000 Tickers; otherwise all
        // 10,000 are Tickers.
        for (int i = 0; i < COUNT; ++i) runner.Start(waiters && (i & 1) ? Waiter(&ticks) : Ticker(&ticks));
    }
    // This body runs before the members are destroyed, so the tweens are killed while their
    // targets still exist.
    ~Scene() {
        Eng::TweenManager::KillAll();
        Eng::TweenManager::Update(0, 0);
    }
};

void Frame() {
    // Time moves first, since the deltas passed to the tweens below are read back from it.
    Eng::Time::Advance(FRAME);
    Eng::RoutineRunner::ResumeAll();
    Eng::TweenManager::Update(Eng::Time::deltaTime(), Eng::Time::unscaledDeltaTime());
}

void BM_Frame_10kTweens_10kRoutines(benchmark::State& state) {
    Eng::Time::Reset();
    Scene scene(state.range(0) != 0);
    Frame();  // warm up: every tween started, every routine suspended
    for (auto _ : state) Frame();
    benchmark::DoNotOptimize(scene.ticks);
    state.counters["tweens"] = COUNT;
    state.counters["routines"] = COUNT;
}
BENCHMARK(BM_Frame_10kTweens_10kRoutines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TweensOnly_10k(benchmark::State& state) {
    Eng::Time::Reset();
    std::vector<float> values(COUNT);
    for (float& v : values) {
        float* f = &v;
        Eng::Tween::To([f] { return *f; }, [f](float x) { *f = x; }, 1.0f, 2.0f)->SetLoops(-1);
    }
    // Passes the step directly, leaving the clock and routines out of the measurement.
    for (auto _ : state) Eng::TweenManager::Update(FRAME, FRAME);
    Eng::TweenManager::KillAll();
    Eng::TweenManager::Update(0, 0);
}
BENCHMARK(BM_TweensOnly_10k)->Unit(benchmark::kMicrosecond);

void BM_RoutinesOnly_10k(benchmark::State& state) {
    Eng::Time::Reset();
    Eng::RoutineRunner runner;
    int ticks = 0;
    for (int i = 0; i < COUNT; ++i) runner.Start(Ticker(&ticks));
    for (auto _ : state) {
        Eng::Time::Advance(FRAME);
        Eng::RoutineRunner::ResumeAll();
    }
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_RoutinesOnly_10k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
