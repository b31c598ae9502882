// The frame loop: phase order, the fixed headless clock, and the headless wait for
// pending transfers and worker jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Routine.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "engine/core/tween/Tween.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/io/Http.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "tests/engine/io/TempDir.h"

namespace {

// Steps an App through whole frames and checks what happens inside them, and in which order.
// Hooks, components, routines and callbacks append to a log or store the frame number, and the
// tests compare these once Step or RunFor returns. The clock and the tween manager are global, so
// the fixture resets the one before each test and empties the other afterwards. Frame numbers
// therefore start at zero, and the first Step is frame 1. The pause test runs no frames and only
// switches the state.
class AppFrameTest : public ::testing::Test {
protected:
    void SetUp() override { Eng::Time::Reset(); }
    // A tween left over from a test would still refer to that test's dead local variables, so none
    // may reach the next test's frames.
    void TearDown() override { Eng::TweenManager::KillAll(); }
};

// Records the frame phases it sees, in order.
struct PhaseProbe : Eng::Component {
    // Has to be set before the first Step, because both methods use the pointer unchecked.
    std::vector<std::string>* log = nullptr;
    void Update() override { log->push_back("update"); }
    void LateUpdate() override { log->push_back("late"); }
};

// Gives each phase one participant that logs one word per frame, so the log of a single frame
// spells out the order.
TEST_F(AppFrameTest, PhasesRunInTheFixedOrder) {
    Eng::App app;
    std::vector<std::string> log;
    auto* node = app.Root().Layer(Eng::UILayer::Common)->CreateChild("probe");
    node->AddComponent<PhaseProbe>()->log = &log;

    Eng::RoutineRunner runner;
    // The log is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while captures would die with this temporary lambda at the end of the statement.
    runner.Start([](std::vector<std::string>* out) -> Eng::Routine {
        for (;;) {
            co_await Eng::NextFrame();
            out->push_back("routine");
        }
    }(&log));
    float value = 0;
    // Ten seconds are about 600 frames, so the tween is certain to be still running in the second
    // frame, the one compared.
    Eng::Tween::To([&] { return value; },
                   [&](float v) {
                       value = v;
                       log.push_back("tween");
                   },
                   1.0f, 10.0f);
    app.AddFrameHook(Eng::FramePhase::AfterInput, [&] { log.push_back("input"); });
    app.AddFrameHook(Eng::FramePhase::ResourceCompletions, [&] { log.push_back("resources"); });
    app.AddFrameHook(Eng::FramePhase::AfterTweens, [&] { log.push_back("after-tweens"); });
    app.AddFrameHook(Eng::FramePhase::BeforeRender, [&] { log.push_back("render"); });
    app.AddFrameHook(Eng::FramePhase::EndOfFrame, [&] { log.push_back("end"); });
    app.Step(1);  // the first frame also runs Awake/Start and the routine's first step
    log.clear();
    app.Step(1);
    const std::vector<std::string> expected = {"input",        "resources", "update", "routine", "tween",
                                               "after-tweens", "late",      "render", "end"};
    EXPECT_EQ(log, expected);
}

// The job is posted between two frames, so it waits for the next Step and must then run ahead of
// that frame's component updates.
TEST_F(AppFrameTest, QueueJobRunsBeforeComponentUpdate) {
    Eng::App app;
    std::vector<std::string> log;
    auto* node = app.Root().Layer(Eng::UILayer::Common)->CreateChild("probe");
    node->AddComponent<PhaseProbe>()->log = &log;
    app.Step(1);
    log.clear();
    Eng::MainThreadQueue::Post([&] { log.push_back("queue"); });
    app.Step(1);
    // Stops the test here when the log is too short, since the two lines below would otherwise
    // read past its end.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "queue");
    EXPECT_EQ(log[1], "update");
}

TEST_F(AppFrameTest, FixedClockAdvancesBySixtiethsOfASecond) {
    Eng::App app;
    // 4.5 seconds at 60 frames a second are 270 frames. The time itself is compared with a
    // tolerance, because adding up sixtieths leaves a small rounding error.
    app.RunFor(4.5f);
    EXPECT_EQ(Eng::Time::frameCount(), 270);
    EXPECT_NEAR(Eng::Time::time(), 4.5f, 1e-4);
    EXPECT_NEAR(Eng::Time::realTime(), Eng::Time::time(), 1e-6);
}

// Every ordered comparison with a NaN is false, so a check such as "seconds <= 0" alone would let
// it through. One App serves all three values, as the count must stay at zero throughout.
TEST_F(AppFrameTest, NegativeOrNotANumberRunTimeRunsNoFrame) {
    Eng::App app;
    for (float seconds : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}) {
        app.RunFor(seconds);
        EXPECT_EQ(Eng::Time::frameCount(), 0) << seconds;
    }
}

TEST_F(AppFrameTest, InfiniteOrHugeRunTimeRunsFramesUntilStopped) {
    // Such a run goes on for the largest frame count; a hook ends it after a few frames
    // by throwing at the end of a frame.
    struct Stop {};
    for (float seconds : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), 1e30f,
                          4e7f /* 2.4e9 frames: past the largest int */}) {
        // Each length must stop at frame 3 by itself, so the clock starts again from zero for
        // each.
        Eng::Time::Reset();
        Eng::App app;
        app.AddFrameHook(Eng::FramePhase::EndOfFrame, [] {
            if (Eng::Time::frameCount() == 3) throw Stop{};
        });
        EXPECT_THROW(app.RunFor(seconds), Stop) << seconds;
        EXPECT_EQ(Eng::Time::frameCount(), 3) << seconds;
    }
}

// The job sleeps for 50 ms, roughly three frames of real time, so one Step can see its result only
// by waiting for the worker. The locals captured by reference rely on that wait too: the job must
// be over before the test returns.
TEST_F(AppFrameTest, WorkerResultArrivesInTheFrameItWasStarted) {
    Eng::App app;
    std::atomic<bool> done{false};
    int seenAtFrame = -1;
    Eng::ThreadPool::Instance().Submit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Eng::MainThreadQueue::Post([&] {
            done = true;
            seenAtFrame = Eng::Time::frameCount();
        });
    });
    app.Step(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(seenAtFrame, 1);
}

TEST_F(AppFrameTest, TransferCompletesInTheFrameItWasStarted) {
    const Eng::Test::TempDir dir("app");
    const auto file = dir / "answer.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // request is sent.
    std::ofstream(file) << "hello";

    Eng::App app;
    std::string body;
    int seenAtFrame = -1;
    Eng::HttpRequest request;
    // A file URL takes the usual path through the client without needing a server.
    request.url = "file://" + file.string();
    request.onDone = [&](const Eng::HttpResponse& r) {
        body = r.body;
        seenAtFrame = Eng::Time::frameCount();
    };
    Eng::HttpClient::Instance().Send(std::move(request));
    app.Step(1);
    EXPECT_EQ(body, "hello");
    EXPECT_EQ(seenAtFrame, 1);
}

TEST_F(AppFrameTest, RemovedHookStopsRunning) {
    Eng::App app;
    int calls = 0;
    Eng::App::HookId id = 0;
    // The hook removes itself while it is being run. It captures id by reference because the value
    // exists only after AddFrameHook has returned; by the first Step it is set.
    id = app.AddFrameHook(Eng::FramePhase::EndOfFrame, [&] {
        ++calls;
        app.RemoveFrameHook(id);
    });
    app.Step(3);
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// Of the first four calls only two change the state: the opening false and the second true are
// repeats and tell nobody. After the listener is removed, a real change no longer reaches it, so
// the count stays at 2.
TEST_F(AppFrameTest, PauseAndResumeAreToldOnChangesOnly) {
    Eng::App app;
    std::vector<bool> told;
    const int id = app.AddPauseListener([&](bool paused) { told.push_back(paused); });
    EXPECT_FALSE(app.IsPaused());
    app.SetPaused(false);
    app.SetPaused(true);
    app.SetPaused(true);
    EXPECT_TRUE(app.IsPaused());
    app.SetPaused(false);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    app.RemovePauseListener(id);
    app.SetPaused(true);
    EXPECT_EQ(told.size(), 2u);
}

}  // namespace
