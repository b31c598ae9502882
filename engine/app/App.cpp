// The frame loop: the order of a frame is written down here and nowhere else.
#include "engine/app/App.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Platform.h"
#include "engine/core/Routine.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/gfx/effects/ScreenBlur.h"
#include "engine/io/Http.h"
#include "engine/media/Audio.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/layout/LayoutRebuilder.h"

namespace Eng {

namespace {
App* gCurrent = nullptr;
}

void HeadlessBackend::Render(UIRoot& root) {
    ScreenBlur::ServeWithoutGpu(root.ScreenWidth(), root.ScreenHeight());
}

App::App(AppOptions options) : mOptions(options), mBackend(std::make_unique<HeadlessBackend>()) {
    mRoot = std::make_unique<UIRoot>(mOptions.screenWidth, mOptions.screenHeight);
    mEvents = std::make_unique<EventSystem>(*mRoot);
    gCurrent = this;
}

App::~App() {
    if (gCurrent == this) gCurrent = nullptr;
}

App* App::Current() {
    return gCurrent;
}

void App::SetBackend(std::unique_ptr<AppBackend> backend) {
    mBackend = backend ? std::move(backend) : std::make_unique<HeadlessBackend>();
}

App::HookId App::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    HookId id = mNextHook++;
    mHooks.push_back(Hook{id, phase, std::move(hook)});
    return id;
}

void App::RemoveFrameHook(HookId id) {
    for (Hook& h : mHooks)
        if (h.id == id) h.fn = nullptr;  // erased after the current pass, see RunHooks
}

void App::RunHooks(FramePhase phase) {
    // Hooks added during the pass run from the next frame on; removed ones are skipped.
    const size_t count = mHooks.size();
    for (size_t i = 0; i < count; ++i) {
        if (mHooks[i].phase == phase && mHooks[i].fn) {
            auto fn = mHooks[i].fn;  // a hook may remove itself while running
            fn();
        }
    }
    std::erase_if(mHooks, [](const Hook& h) { return !h.fn; });
}

void App::WaitForPendingWork() {
    // Without an interactive window a frame waits for loopback transfers and worker
    // jobs, so their results arrive in the same frame whatever the machine's load.
    // Work still pending after the cap carries on across frames.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(mOptions.pendingWaitCap);
    auto& http = HttpClient::Instance();
    auto& pool = ThreadPool::Instance();
    while (true) {
        const bool transfers = http.Pending() > 0;
        const bool jobs = pool.Pending() > 0;
        if (!transfers && !jobs) return;
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) return;
        const double slice = std::min(left, 0.005);
        if (transfers) http.WaitAny(slice);
        if (jobs) pool.WaitIdle(transfers ? 0.0 : slice);
        // A worker's result posted to the main thread counts as done: it is drained next.
    }
}

void App::SetPaused(bool paused) {
    if (paused == mPaused) return;
    mPaused = paused;
    mPauseEvent.Invoke(paused);
}

void App::Frame(float realDelta) {
    const bool interactive = mBackend->Interactive();
    Time::Advance(interactive ? realDelta : mOptions.fixedStep);

    mBackend->PumpInput(*mEvents);
    mEvents->Tick();
    RunHooks(FramePhase::AfterInput);

    if (!interactive) WaitForPendingWork();
    MainThreadQueue::Drain();
    HttpClient::Instance().Poll();
    RunHooks(FramePhase::ResourceCompletions);

    SceneTree::Update();
    RoutineRunner::ResumeAll();
    TweenManager::Update(Time::deltaTime(), Time::unscaledDeltaTime());
    RunHooks(FramePhase::AfterTweens);
    // Refills streamed music and delivers voice-end notifications; without an
    // interactive window it also renders exactly this frame's samples, so sounds end
    // at fixed game times.
    Audio::RenderFrame(Time::unscaledDeltaTime());
    SceneTree::LateUpdate();

    LayoutRebuilder::RebuildAll();
    RunHooks(FramePhase::BeforeRender);
    mBackend->Render(*mRoot);

    SceneTree::FlushDestroyed();
    RunHooks(FramePhase::EndOfFrame);
}

void App::Step(int frames) {
    for (int i = 0; i < frames; ++i) Frame(mOptions.fixedStep);
}

void App::RunFor(float seconds) {
    // Rounded to whole frames so 1/60 s steps add up to the asked time. The count is
    // clamped before it becomes an int: a negative or NaN time runs no frame, and an
    // infinite or huge one stops at the largest count instead of overflowing.
    const double frames = static_cast<double>(seconds) / mOptions.fixedStep + 0.5;
    if (!(frames >= 1.0)) return;
    Step(frames >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                        : static_cast<int>(frames));
}

void App::Run(const std::function<bool()>& keepRunning) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!mBackend->QuitRequested() && !Platform::Get()->QuitRequested() &&
           (!keepRunning || keepRunning())) {
        const auto now = Clock::now();
        const float delta = std::chrono::duration<float>(now - last).count();
        last = now;
        Frame(delta);
    }
}

}  // namespace Eng
