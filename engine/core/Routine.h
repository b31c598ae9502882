// Eng::Routine: routines as C++20 coroutines, resumed once per frame by their owner's
// RoutineRunner. Awaitables: NextFrame, Wait (game time), WaitReal (real time), Until
// (a predicate) and another Routine (runs it to its end, then continues at once).
//
//   Eng::Routine Blink(Eng::Ref<Node> node) {
//       while (true) { co_await Eng::Wait(0.5f); if (!node) co_return; node->Toggle(); }
//   }
//   mRoutines.Start(Blink(ref));
//
// A routine must reach its owner through a weak handle: its runner destroys the frame
// when the owner stops it or dies, and a destroyed frame never runs again.
// A coroutine lambda must take what it needs as parameters, not captures: the captures
// live in the lambda object, which is usually gone before the routine first resumes.
//   runner.Start([](Eng::Ref<Node> n) -> Eng::Routine { ... }(ref));   // right
//   runner.Start([ref]() -> Eng::Routine { ... }());                   // dangles
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Eng {

class RoutineRunner;
class Routine;

// Names one started routine; stays safe to use after the routine ended (IsRunning false).
struct RoutineHandle {
    uint32_t index = UINT32_MAX;  // slot in the routine table
    uint32_t generation = 0;      // slot generation when the routine started
    bool Valid() const { return index != UINT32_MAX; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
enum class WaitKind : uint8_t { None, NextFrame, GameTime, RealTime, Until };
// Records what the suspending frame `leaf` waits for (called by the awaitables).
void SuspendRoutine(uint32_t slot, std::coroutine_handle<> leaf, WaitKind kind, double until,
                    const std::function<bool()>* predicate);
void LogRoutineException(std::exception_ptr e);
}  // namespace detail

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // Hands control back to the awaiting routine when a nested routine ends.
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept {
            if (std::coroutine_handle<> parent = h.promise().parent) return parent;
            return std::noop_coroutine();  // a top-level routine: its runner destroys it
        }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        uint32_t slot = UINT32_MAX;      // routine-table slot of the top-level routine
        std::coroutine_handle<> parent;  // the routine awaiting this one, if nested
        std::exception_ptr exception;    // an exception to hand to the awaiting routine

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        // Lazy: a routine runs only once started by a runner or awaited by another routine.
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {
            // Nested: rethrown in the awaiting routine. Top level: logged, the routine ends.
            if (parent)
                exception = std::current_exception();
            else
                detail::LogRoutineException(std::current_exception());
        }
    };

    // Runs a nested routine inside the awaiting one, then continues it in the same frame.
    struct NestedAwaiter {
        Handle child;  // the nested frame (owned by the Routine object being awaited)
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept {
            child.promise().slot = parent.promise().slot;
            child.promise().parent = parent;
            return child;
        }
        void await_resume() const {
            if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
        }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : mHandle(std::exchange(o.mHandle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            mHandle = std::exchange(o.mHandle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // True while this object owns a frame (not yet started by a runner).
    bool Valid() const { return static_cast<bool>(mHandle); }
    // True once the routine ran to its end (as a nested routine).
    bool Done() const { return !mHandle || mHandle.done(); }

    NestedAwaiter operator co_await() && noexcept { return NestedAwaiter{mHandle}; }
    NestedAwaiter operator co_await() & noexcept { return NestedAwaiter{mHandle}; }

private:
    friend class RoutineRunner;
    explicit Routine(Handle h) : mHandle(h) {}
    void Reset() {
        if (mHandle) mHandle.destroy();
        mHandle = {};
    }
    Handle mHandle;  // the frame, until a runner takes it
};

// Resumes at the next frame's routine step.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::SuspendRoutine(h.promise().slot, h, detail::WaitKind::NextFrame, 0, nullptr);
    }
    void await_resume() const noexcept {}
};

// Resumes at the first routine step when `seconds` of game (scaled) time have passed;
// always at least one frame later, even for 0.
struct Wait {
    explicit Wait(float seconds) : mSeconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
    float mSeconds;  // game seconds to wait
};

// Like Wait, in unscaled real time (runs on while the time scale is 0).
struct WaitReal {
    explicit WaitReal(float seconds) : mSeconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
    float mSeconds;  // real seconds to wait
};

// Continues at once if `predicate` already holds, else at the first routine step where it does.
struct Until {
    explicit Until(std::function<bool()> predicate) : mPredicate(std::move(predicate)) {}
    bool await_ready() const { return !mPredicate || mPredicate(); }
    void await_suspend(Routine::Handle h) const {
        detail::SuspendRoutine(h.promise().slot, h, detail::WaitKind::Until, 0, &mPredicate);
    }
    void await_resume() const noexcept {}
    std::function<bool()> mPredicate;  // checked once per frame while waiting
};

// The routines of one owner (a panel, element or component). Destroying the runner, Stop
// and StopAll destroy the suspended frames at once (their locals' destructors run then).
// Main thread only. Starting and stopping is safe from inside routines and callbacks.
class RoutineRunner {
public:
    RoutineRunner() = default;
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine synchronously up to its first suspension, then once per frame.
    // A routine that ends inside Start gives a handle that is not running.
    RoutineHandle Start(Routine routine);
    // Ends the routine. Stopping the routine that is running right now (a routine stopping
    // itself or its caller) lets it run on to its next suspension, where it is destroyed.
    void Stop(RoutineHandle handle);
    void StopAll();
    bool IsRunning(RoutineHandle handle) const;
    // Routines of this runner that have not ended.
    int Count() const { return mCount; }

    // A paused runner's routines are not resumed (their game-time waits keep counting).
    void SetPaused(bool paused);
    bool IsPaused() const { return mPaused; }

    // Called by the frame loop once per frame: resumes every due routine of every runner,
    // in the order they started. Routines started or suspended during the pass resume next
    // frame at the earliest.
    static void ResumeAll();
    // Routines alive in all runners (diagnostics, tests).
    static int TotalCount();

private:
    friend struct RoutineTable;
    int32_t mHead = -1;    // first slot of this runner's list
    int mCount = 0;        // routines in the list
    bool mPaused = false;  // skip this runner's routines in ResumeAll
    bool mDying = false;   // in the destructor: Start refuses new routines
};

}  // namespace Eng
