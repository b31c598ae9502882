// Routines: frame and time waits, predicates, nesting, stopping and owner death.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace {

using Eng::Routine;
using Eng::RoutineRunner;
using Eng::Time;

// Drives routines by hand, without an App: Frame advances the global clock and then resumes what
// is due in all runners. Small coroutines count their resumptions, log their steps or note the
// frame in which they finished, and the tests compare those values after each frame. Start runs a
// routine up to its first suspension, so much of the expected state exists before any frame. A
// Sentinel inside a coroutine shows when its frame is destroyed.
constexpr float FRAME = 1.0f / 60.0f;

// Sets its flag when the coroutine frame holding it is destroyed.
struct Sentinel {
    // Points to a variable of the test, which must outlive the coroutine frame because the
    // destructor writes through it.
    bool* destroyed;
    ~Sentinel() { *destroyed = true; }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override { Time::Reset(); }
    void TearDown() override { Time::Reset(); }
    // One frame in the loop's order: advance the clock, then resume routines.
    static void Frame(float dt = FRAME) {
        // The clock moves first, so a wait that ends in this frame is compared with the new time
        // and not with that of the previous frame.
        Time::Advance(dt);
        RoutineRunner::ResumeAll();
    }
};

// Counts before it suspends, so Start alone gives 1 and each later resumption adds one. It never
// ends by itself.
Routine CountFrames(int* counter) {
    while (true) {
        ++*counter;
        co_await Eng::NextFrame();
    }
}

// Stores the number of the frame in which the wait ended. The tests start the variable at -1,
// which therefore means "still waiting".
Routine WaitThenMark(float seconds, bool real, int* frameDone) {
    if (real)
        co_await Eng::WaitReal(seconds);
    else
        co_await Eng::Wait(seconds);
    *frameDone = Time::frameCount();
}

TEST_F(RoutineTest, StartRunsToFirstSuspensionAndNextFrameResumesOncePerFrame) {
    RoutineRunner runner;
    int count = 0;
    runner.Start(CountFrames(&count));
    EXPECT_EQ(count, 1);
    Frame();
    Frame();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(runner.Count(), 1);
}

// Takes Frame apart to start the routine between the clock's step and the resume pass. NextFrame
// must compare frame numbers here, since a plain "resume at the next pass" would make the count 2
// too early.
TEST_F(RoutineTest, RoutineStartedBeforeThisFramesPassWaitsForTheNextFrame) {
    RoutineRunner runner;
    int count = 0;
    Time::Advance(FRAME);  // the frame began; components' Update starts a routine
    runner.Start(CountFrames(&count));
    RoutineRunner::ResumeAll();  // same frame: must not resume yet
    EXPECT_EQ(count, 1);
    Frame();
    EXPECT_EQ(count, 2);
}

// Without the one-frame minimum the routine would finish inside Start, and done would be 0 and not
// 1.
TEST_F(RoutineTest, WaitOfZeroStillWaitsOneFrame) {
    RoutineRunner runner;
    int done = -1;
    runner.Start(WaitThenMark(0, false, &done));
    EXPECT_EQ(done, -1);
    Frame();
    EXPECT_EQ(done, 1);
}

// Half a second is 30 frames of real time, so the real wait ends at frame 30 while game time
// stands still. At scale 2 each frame adds 1/30 second of game time, so the other wait needs 15
// more frames after the first 40 and ends at frame 55.
TEST_F(RoutineTest, WaitUsesGameTimeAndWaitRealUsesRealTime) {
    RoutineRunner runner;
    int game = -1, real = -1;
    runner.Start(WaitThenMark(0.5f, false, &game));
    runner.Start(WaitThenMark(0.5f, true, &real));
    Time::SetTimeScale(0);
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(game, -1) << "game time stands still at scale 0";
    EXPECT_EQ(real, 30) << "real time ran on: 30 frames of 1/60 s";
    Time::SetTimeScale(2);
    for (int i = 0; i < 15; ++i) Frame();
    EXPECT_EQ(game, 55);
}

TEST_F(RoutineTest, UntilContinuesOnTheFrameThePredicateHolds) {
    RoutineRunner runner;
    bool open = false;
    int done = -1;
    // The pointers are coroutine parameters, not captures, because this temporary lambda is gone
    // when the routine resumes.
    runner.Start([](bool* open, int* done) -> Routine {
        co_await Eng::Until([open] { return *open; });
        *done = Time::frameCount();
    }(&open, &done));
    Frame();
    Frame();
    EXPECT_EQ(done, -1);
    open = true;
    Frame();
    EXPECT_EQ(done, 3);
}

// Suspends once, so its two entries fall into different frames and show when the parent goes on.
Routine Child(std::vector<int>* log) {
    log->push_back(1);
    co_await Eng::NextFrame();
    log->push_back(2);
}

Routine Parent(std::vector<int>* log) {
    log->push_back(0);
    co_await Child(log);
    log->push_back(3);  // continues in the frame the child ended
    co_await Eng::NextFrame();
    log->push_back(4);
}

// Start runs through the parent into the child and logs 0 and 1. The first frame logs 2, ends the
// child and lets the parent log 3 without losing a frame; the second logs 4. The handle stands for
// the whole chain and stops being valid only when the parent ends.
TEST_F(RoutineTest, AwaitingANestedRoutineRunsItToItsEnd) {
    RoutineRunner runner;
    std::vector<int> log;
    const auto h = runner.Start(Parent(&log));
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
    Frame();
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3}));
    Frame();
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(runner.IsRunning(h));
    EXPECT_EQ(runner.Count(), 0);
}

// The loop never ends by itself, so the Sentinel can fire only if somebody destroys the coroutine
// frame.
Routine Guarded(bool* destroyed, int* resumed) {
    Sentinel s{destroyed};
    while (true) {
        co_await Eng::NextFrame();
        ++*resumed;
    }
}

Routine GuardedNested(bool* outer, bool* inner, int* resumed) {
    Sentinel s{outer};
    co_await Guarded(inner, resumed);
}

// The frame resumes the plain routine and the innermost one of the nested pair, hence 2. StopAll
// must then destroy the nested frame together with its parent before it returns, without waiting
// for another pass.
TEST_F(RoutineTest, StopAllDestroysSuspendedFramesAtOnce) {
    RoutineRunner runner;
    bool a = false, outer = false, inner = false;
    int resumed = 0;
    runner.Start(Guarded(&a, &resumed));
    runner.Start(GuardedNested(&outer, &inner, &resumed));
    Frame();
    EXPECT_EQ(resumed, 2);
    runner.StopAll();
    EXPECT_TRUE(a);
    EXPECT_TRUE(outer);
    EXPECT_TRUE(inner);
    EXPECT_EQ(runner.Count(), 0);
    Frame();
    EXPECT_EQ(resumed, 2);
}

TEST_F(RoutineTest, DestroyedRunnerNeverResumesItsRoutines) {
    bool destroyed = false;
    int resumed = 0;
    auto runner = std::make_unique<RoutineRunner>();
    runner->Start(Guarded(&destroyed, &resumed));
    runner.reset();
    EXPECT_TRUE(destroyed);
    Frame();
    EXPECT_EQ(resumed, 0);
    // Counts over all runners, so it also shows that the destroyed runner left no entry behind in
    // the shared bookkeeping.
    EXPECT_EQ(RoutineRunner::TotalCount(), 0);
}

// Both counters reach 1 inside Start; only the second is resumed afterwards. The handle of a
// stopped routine stays valid to pass in, and stopping it again must not hit the other routine.
TEST_F(RoutineTest, StopOneLeavesTheOthersRunning) {
    RoutineRunner runner;
    int a = 0, b = 0;
    const auto ha = runner.Start(CountFrames(&a));
    runner.Start(CountFrames(&b));
    runner.Stop(ha);
    EXPECT_FALSE(runner.IsRunning(ha));
    Frame();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    runner.Stop(ha);  // stopping twice is harmless
    EXPECT_EQ(runner.Count(), 1);
}

// A coroutine frame cannot be destroyed while its own code is running, so StopAll only marks this
// routine and the destruction follows at the next co_await. The first increment of after therefore
// happens and the second does not.
TEST_F(RoutineTest, RoutineStoppingItsOwnRunnerEndsAtItsNextSuspension) {
    RoutineRunner runner;
    bool destroyed = false;
    int after = 0, other = 0;
    runner.Start(CountFrames(&other));
    runner.Start([](RoutineRunner* r, bool* destroyed, int* after) -> Routine {
        Sentinel s{destroyed};
        co_await Eng::NextFrame();
        r->StopAll();  // like a node deactivating itself from its own routine
        ++*after;      // runs on to the next suspension
        co_await Eng::NextFrame();
        ++*after;
    }(&runner, &destroyed, &after));
    Frame();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(runner.Count(), 0);
    // Taken after the stop and compared later, so the test does not depend on whether the other
    // routine was resumed before StopAll ran.
    const int otherAfterStop = other;
    Frame();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(other, otherAfterStop);
}

// The new routine is added while the pass is under way. If the pass reached it as well, spawned
// would already be 2 after the first frame.
TEST_F(RoutineTest, RoutineStartedDuringResumeAllFirstResumesNextFrame) {
    RoutineRunner runner;
    int spawned = 0;
    runner.Start([](RoutineRunner* r, int* spawned) -> Routine {
        co_await Eng::NextFrame();
        r->Start(CountFrames(spawned));  // ran to its first suspension here
    }(&runner, &spawned));
    Frame();
    EXPECT_EQ(spawned, 1);
    Frame();
    EXPECT_EQ(spawned, 2);
}

// The clock moves on during the pause, but the missed resumption is not made up for: after the
// second frame the count is 2, not 3.
TEST_F(RoutineTest, PausedRunnerHoldsItsRoutines) {
    RoutineRunner runner;
    int count = 0;
    runner.Start(CountFrames(&count));
    runner.SetPaused(true);
    Frame();
    EXPECT_EQ(count, 1);
    runner.SetPaused(false);
    Frame();
    EXPECT_EQ(count, 2);
}

// The exception passes from the inner routine into the outer one at its co_await and ends that
// too. It has to stop there, because one that escaped would break off the pass for the remaining
// routines.
TEST_F(RoutineTest, ExceptionInNestedRoutineEndsTheRoutineWithoutCrossingTheRunner) {
    RoutineRunner runner;
    bool destroyed = false;
    const auto h = runner.Start([](bool* destroyed) -> Routine {
        Sentinel s{destroyed};
        co_await []() -> Routine {
            co_await Eng::NextFrame();
            throw std::runtime_error("boom");
        }();
    }(&destroyed));
    EXPECT_NO_THROW(Frame());
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(runner.IsRunning(h));
}

TEST_F(RoutineTest, OwnerDestroyedFromItsOwnRoutineEndsItAtItsSuspension) {
    auto runner = std::make_unique<RoutineRunner>();
    bool destroyed = false;
    int after = 0;
    // Receives the address of the owning pointer so that it can destroy the runner from inside. As
    // with StopAll, the running frame survives until its next suspension.
    runner->Start([](std::unique_ptr<RoutineRunner>* owner, bool* destroyed, int* after) -> Routine {
        Sentinel s{destroyed};
        co_await Eng::NextFrame();
        owner->reset();  // the owner dies while this routine runs
        ++*after;
        co_await Eng::NextFrame();
        ++*after;
    }(&runner, &destroyed, &after));
    Frame();
    EXPECT_TRUE(destroyed);
    // A further pass after the runner's death checks that nothing still refers to it.
    Frame();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(RoutineRunner::TotalCount(), 0);
}

// Covers both moments at which a predicate is evaluated: inside Start, before any suspension, and
// later during a resume pass. StopAll has a different effect in each.
TEST_F(RoutineTest, PredicateMayStopItsOwnRoutine) {
    RoutineRunner runner;
    bool destroyed = false;
    bool continued = false;
    runner.Start([](RoutineRunner* r, bool* destroyed, bool* continued) -> Routine {
        Sentinel s{destroyed};
        co_await Eng::Until([r] {
            r->StopAll();
            return true;
        });
        *continued = true;
    }(&runner, &destroyed, &continued));
    // The predicate held at once the first time (no suspension); it ran inside Start.
    EXPECT_TRUE(continued);
    continued = false;
    destroyed = false;
    runner.Start([](RoutineRunner* r, bool* destroyed, bool* continued) -> Routine {
        Sentinel s{destroyed};
        int checks = 0;
        // The first check, inside Start, returns false and suspends the routine. The second, in
        // the frame, stops the runner and returns true, and the stop must win: the routine is
        // destroyed and not continued. Capturing checks by reference works because it lives in the
        // same coroutine frame.
        co_await Eng::Until([r, &checks] {
            if (++checks < 2) return false;
            r->StopAll();
            return true;
        });
        *continued = true;
    }(&runner, &destroyed, &continued));
    Frame();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(continued);
    EXPECT_EQ(runner.Count(), 0);
}

// The four counters started first and are resumed before the stopper, so the total is 8 when they
// are stopped. The stopper then ends by itself, which leaves the runner empty.
TEST_F(RoutineTest, RoutineMayStopOtherRoutinesDuringThePass) {
    RoutineRunner runner;
    std::vector<Eng::RoutineHandle> handles;
    int counts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) handles.push_back(runner.Start(CountFrames(&counts[i])));
    runner.Start([](RoutineRunner* r, std::vector<Eng::RoutineHandle>* hs) -> Routine {
        co_await Eng::NextFrame();
        for (auto h : *hs) r->Stop(h);
    }(&runner, &handles));
    Frame();
    // Only the comparison with the next frame matters, so the total is read from the counters
    // instead of being written as a number.
    const int total = counts[0] + counts[1] + counts[2] + counts[3];
    Frame();
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], total);
    EXPECT_EQ(runner.Count(), 0);
}

// Waits before its first entry, so Start logs nothing and the log shows the order of resumption
// alone.
Routine Logger(std::vector<char>* log, char name) {
    while (true) {
        co_await Eng::NextFrame();
        log->push_back(name);
    }
}

// Interleaves two runners, so grouping by runner would give a different order, such as 'a', 'd',
// 'c'. Stopping one routine in between also rules out an order based on storage slots.
TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyStarted) {
    RoutineRunner first, second;
    std::vector<char> log;
    second.Start(Logger(&log, 'a'));
    const auto b = first.Start(Logger(&log, 'b'));
    first.Start(Logger(&log, 'c'));
    first.Stop(b);
    second.Start(Logger(&log, 'd'));  // reuses b's slot, still resumes last
    Frame();
    EXPECT_EQ(log, (std::vector<char>{'a', 'c', 'd'}));
}

// The first check runs inside Start and returns false, so the exception comes from the second,
// made by the resume pass itself and not by the coroutine's body. It must end just this routine
// and not leave Frame.
TEST_F(RoutineTest, ThrowingPredicateEndsItsRoutine) {
    RoutineRunner runner;
    bool destroyed = false;
    int checks = 0;
    const auto h = runner.Start([](bool* destroyed, int* checks) -> Routine {
        Sentinel s{destroyed};
        co_await Eng::Until([checks]() -> bool {
            if (++*checks > 1) throw std::runtime_error("predicate failed");
            return false;
        });
    }(&destroyed, &checks));
    EXPECT_NO_THROW(Frame());
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(runner.IsRunning(h));
}

}  // namespace
