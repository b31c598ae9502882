// Eng::App: the one main loop of the game. Frame() runs the phases of a frame in
// their fixed order; the headless clock steps 1/60 s per frame so runs without an
// interactive window (tests, --headless, --screenshot) are repeatable.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Event.h"

namespace Eng {

class EventSystem;
class UIRoot;

// The window, input and GPU side of the loop. The headless backend has none of
// them; the SDL backend (SdlBackend.h) has all three.
class AppBackend {
public:
    virtual ~AppBackend() = default;
    // True for a real window driven by the wall clock; false for fixed-step runs.
    virtual bool Interactive() const = 0;
    // Turns the platform's pending input into event-system calls.
    virtual void PumpInput(EventSystem& events) = 0;
    // Draws the UI tree and presents the frame.
    virtual void Render(UIRoot& root) = 0;
    // The window was closed or the platform asked to quit.
    virtual bool QuitRequested() const { return false; }
};

// A backend with no window, no GPU and no input of its own: input comes from
// tests through the event system.
class HeadlessBackend final : public AppBackend {
public:
    bool Interactive() const override { return false; }
    void PumpInput(EventSystem&) override {}
    // Nothing is drawn, but requests for a blurred copy of the frame are answered (with
    // a plain backdrop) so panels waiting for one open as they would with a GPU.
    void Render(UIRoot& root) override;
};

// Places in the frame where later subsystems hook their per-frame work.
enum class FramePhase {
    AfterInput,           // after input delivery, before the main-thread queue
    ResourceCompletions,  // resource-load completions and queued loads
    AfterTweens,          // after tweens advanced, before LateUpdate
    BeforeRender,         // after the layout pass
    EndOfFrame,           // after deferred destroys
};

struct AppOptions {
    // Seconds per frame of the fixed clock used when the backend is not interactive.
    float fixedStep = 1.0f / 60.0f;
    // Longest wall-clock wait, per headless frame, for transfers and worker jobs.
    double pendingWaitCap = 2.0;
    // Screen size in pixels for the headless backend.
    int screenWidth = 1920;
    int screenHeight = 1080;
};

class App {
public:
    explicit App(AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The app being run; null outside the lifetime of an App.
    static App* Current();

    void SetBackend(std::unique_ptr<AppBackend> backend);
    AppBackend& Backend() { return *mBackend; }

    // One turn of the loop. `realDelta` is ignored by the fixed clock.
    void Frame(float realDelta);
    // Fixed-clock stepping for runs without an interactive window.
    void Step(int frames);
    void RunFor(float seconds);
    // The real-time loop; returns when the backend or the platform asks to quit, or
    // when `keepRunning` (asked before every frame) says false.
    void Run(const std::function<bool()>& keepRunning = nullptr);

    UIRoot& Root() { return *mRoot; }
    EventSystem& Events() { return *mEvents; }
    const AppOptions& Options() const { return mOptions; }

    // Application pause: the window was minimised or lost the focus (paused true), or
    // came back (false). Backends report through SetPaused; listeners hear changes only,
    // on the main thread, during input delivery.
    void SetPaused(bool paused);
    bool IsPaused() const { return mPaused; }
    int AddPauseListener(std::function<void(bool paused)> listener) {
        return mPauseEvent.AddListener(std::move(listener));
    }
    void RemovePauseListener(int id) { mPauseEvent.RemoveListener(id); }

    using HookId = int;
    HookId AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(HookId id);

private:
    struct Hook {
        HookId id;
        FramePhase phase;
        std::function<void()> fn;
    };
    void RunHooks(FramePhase phase);
    void WaitForPendingWork();

    AppOptions mOptions;
    std::unique_ptr<AppBackend> mBackend;
    std::unique_ptr<UIRoot> mRoot;
    std::unique_ptr<EventSystem> mEvents;
    std::vector<Hook> mHooks;
    HookId mNextHook = 1;
    bool mPaused = false;     // last state reported by SetPaused
    Event<bool> mPauseEvent;  // pause (true) and resume (false) listeners
};

}  // namespace Eng
