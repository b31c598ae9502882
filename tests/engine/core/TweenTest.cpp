// Tweens and sequences: timing, loops, ids, kill semantics, callbacks and shakes.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/tween/Tween.h"

namespace {

using namespace Eng;

// The manager is static and tweens hold references to test locals, so each test starts and ends
// with a kill of whatever is still running.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TweenManager::KillAll();
        TweenManager::Update(0, 0);
    }
    void TearDown() override {
        // The locals of the test body are already gone here. Ending the remaining tweens keeps a
        // later Update from writing through dead references.
        TweenManager::KillAll();
        TweenManager::Update(0, 0);
    }

    // A float property with a tween builder.
    TweenPtr To(float& v, float end, float duration) {
        // Both lambdas refer to the caller's variable, which must therefore outlive the tween or
        // at least its last update.
        return Tween::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration);
    }
    // Passes the same step as scaled and unscaled time. A test that needs them to differ calls
    // Update itself.
    static void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) TweenManager::Update(dt, dt);
    }
};

TEST(Ease, KnownPoints) {
    struct Case {
        Ease ease;
        const char* name;
        float t;
        float expected;
    };
    // InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, and 0.75 mirrors it. InExpo at 0.5 is 2 to the
    // power -5 = 0.03125; at 0 the bare formula would give 2 to the power -10, so the exact 0 has
    // its own row. OutBack passes 1 before it settles.
    const Case cases[] = {
        {Ease::Linear, "Linear", 0.25f, 0.25f},        {Ease::InQuad, "InQuad", 0.5f, 0.25f},
        {Ease::OutQuad, "OutQuad", 0.5f, 0.75f},       {Ease::InOutQuad, "InOutQuad", 0.25f, 0.125f},
        {Ease::InOutQuad, "InOutQuad", 0.75f, 0.875f}, {Ease::InCubic, "InCubic", 0.5f, 0.125f},
        {Ease::OutCubic, "OutCubic", 0.5f, 0.875f},    {Ease::InExpo, "InExpo", 0.5f, 0.03125f},
        {Ease::InExpo, "InExpo", 0.0f, 0.0f},          {Ease::OutBack, "OutBack", 0.5f, 1.0876975f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Eases::Evaluate(c.ease, c.t), c.expected, 1e-5f) << c.name << " at " << c.t;
        // An ASSERT, because the next line calls the function that was found.
        ASSERT_NE(Eases::Find(c.name), nullptr) << c.name;
        EXPECT_NEAR(Eases::Find(c.name)(c.t), c.expected, 1e-5f) << c.name;
        EXPECT_NEAR(Eases::Evaluate(c.ease, 0), 0, 1e-6f) << c.name;
        EXPECT_NEAR(Eases::Evaluate(c.ease, 1), 1, 1e-6f) << c.name;
    }
    EXPECT_EQ(Eases::Find("NoSuchEase"), nullptr);
    // A registered curve need not end at 1: this one gives 0.5 there, and Find returns it as it
    // is.
    Eases::Register("Half", [](float t) { return t * 0.5f; });
    ASSERT_NE(Eases::Find("Half"), nullptr);
    EXPECT_FLOAT_EQ(Eases::Find("Half")(1), 0.5f);
}

TEST_F(TweenTest, FloatTweenReadsStartAtFirstUpdateAndEndsExactly) {
    float v = 2;
    int completes = 0, kills = 0;
    To(v, 4, 1)->SetEase(Ease::Linear)->OnComplete([&] { ++completes; })->OnKill([&] { ++kills; });
    v = 0;  // changed before the tween started: the start is read at its first update
    // From a start of 0 a quarter of the way to 4 is 1; a start read at creation, 2, would have
    // given 2.5.
    Step(0.25f);
    EXPECT_FLOAT_EQ(v, 1);
    Step(1.0f / 60, 45);  // float steps that sum a hair under the end still complete
    EXPECT_FLOAT_EQ(v, 4);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    // A step after the end must not complete the tween a second time.
    Step(0.1f);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, VectorAndColourTweens) {
    Vec2 p{0, 0};
    Color c{1, 1, 1, 0};
    Tween::To([&] { return p; }, [&](Vec2 x) { p = x; }, Vec2{10, -10}, 1)->SetEase("Linear");
    Tween::To([&] { return c; }, [&](Color x) { c = x; }, Color{0, 0, 0, 1}, 1)->SetEase(Ease::Linear);
    // Half way, the components move independently: y falls to -5 while x rises to 5, and alpha
    // rises while red falls.
    Step(0.5f);
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, -5);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    float v = 0;
    To(v, 1, 1);
    // OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, where a linear ease would give 0.5.
    Step(0.5f);
    EXPECT_FLOAT_EQ(v, 0.75f);
}

TEST_F(TweenTest, DelayHoldsTheStartAndOnStartRunsWhenItEnds) {
    float v = 0;
    int starts = 0;
    To(v, 1, 1)->SetEase(Ease::Linear)->SetDelay(0.5f)->OnStart([&] { ++starts; });
    Step(0.4f);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(starts, 0);
    // The time past the delay is carried into the tween: 0.4 + 0.35 - 0.5 = 0.25.
    Step(0.35f);  // 0.25 s past the delay
    EXPECT_EQ(starts, 1);
    EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST_F(TweenTest, YoyoLoopsGoBackAndForth) {
    float v = 0;
    int steps = 0;
    bool done = false;
    To(v, 1, 1)
        ->SetEase(Ease::Linear)
        ->SetLoops(3, LoopType::Yoyo)
        ->OnStepComplete([&] { ++steps; })
        ->OnComplete([&] { done = true; });
    Step(0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // The second loop is 0.25 in, so the value is 1 - 0.25 = 0.75.
    Step(0.75f);  // 1.25: second loop plays backwards
    EXPECT_FLOAT_EQ(v, 0.75f);
    Step(0.5f);  // 1.75
    EXPECT_FLOAT_EQ(v, 0.25f);
    Step(0.5f);  // 2.25: third loop forwards again
    EXPECT_FLOAT_EQ(v, 0.25f);
    // An odd number of yoyo loops ends at the end value; an even number would end at the start.
    Step(1);
    EXPECT_FLOAT_EQ(v, 1);
    EXPECT_TRUE(done);
    // The last loop counts as a step too, alongside OnComplete.
    EXPECT_EQ(steps, 3);
}

TEST_F(TweenTest, RestartLoopsJumpBackToTheStart) {
    float v = 0;
    To(v, 1, 1)->SetEase(Ease::Linear)->SetLoops(2);
    // The 0.25 s left over after the first loop goes into the second, within the same update.
    // Restart is the loop type when none is given.
    Step(1.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST_F(TweenTest, InfiniteLoopsNeverComplete) {
    float v = 0;
    bool completed = false;
    auto t = To(v, 1, 0.5f)->SetLoops(-1, LoopType::Yoyo)->OnComplete([&] { completed = true; });
    // 100 s in all, or 200 loops of 0.5 s.
    Step(0.1f, 1000);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(t->IsPlaying());
}

TEST_F(TweenTest, KillWithoutCompleteLeavesTheValueAndWithCompleteSetsTheEnd) {
    float a = 0, b = 0;
    int completeA = 0, completeB = 0, killA = 0;
    // Ids may be strings or integers; this tween and the next use one of each.
    To(a, 1, 1)->SetEase(Ease::Linear)->SetId("fade")->OnComplete([&] { ++completeA; })->OnKill([&] {
        ++killA;
    });
    To(b, 1, 1)->SetEase(Ease::Linear)->SetId(7)->OnComplete([&] { ++completeB; });
    Step(0.5f);
    EXPECT_TRUE(TweenManager::IsTweening("fade"));
    // Kill returns how many tweens it ended. Without the second argument the value stays where it
    // was and OnComplete does not run.
    EXPECT_EQ(TweenManager::Kill("fade"), 1);
    EXPECT_EQ(TweenManager::Kill(7, true), 1);
    EXPECT_FALSE(TweenManager::IsTweening("fade"));
    EXPECT_FALSE(TweenManager::IsTweening(7));
    // Moves time on before the checks, so a killed tween that was still running would show in the
    // values.
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(completeA, 0);
    EXPECT_EQ(killA, 1);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_EQ(completeB, 1);
}

TEST_F(TweenTest, TweensSharingAnIdAreIndependentUntilKilled) {
    float a = 0, b = 0;
    To(a, 1, 1)->SetEase(Ease::Linear)->SetId("same");
    To(b, 2, 2)->SetEase(Ease::Linear)->SetId("same");
    // The first tween is finished, and the second is half way to 2, at 1. The id stays in use as
    // long as one of them runs.
    Step(1);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_TRUE(TweenManager::IsTweening("same"));
    EXPECT_FALSE(TweenManager::IsTweening(TweenId(std::string("other"))));
    // The finished tween no longer counts, so the result is 1 and not 2.
    EXPECT_EQ(TweenManager::Kill("same", true), 1);
    EXPECT_FLOAT_EQ(b, 2);
}

TEST_F(TweenTest, IndependentTweensRunWhileGameTimeStands) {
    float scaled = 0, unscaled = 0;
    To(scaled, 1, 1)->SetEase(Ease::Linear);
    To(unscaled, 1, 1)->SetEase(Ease::Linear)->SetUpdate(true);
    // The first argument is scaled time, the second unscaled. SetUpdate(true) makes a tween follow
    // the second.
    TweenManager::Update(0, 0.5f);  // time scale 0
    EXPECT_EQ(scaled, 0);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

TEST_F(TweenTest, PauseAndPlay) {
    float v = 0;
    auto t = To(v, 1, 1)->SetEase(Ease::Linear);
    Step(0.25f);
    t->Pause();
    EXPECT_FALSE(t->IsPlaying());
    // Time that passes during a pause is not made up later: the tween goes on from 0.25, not from
    // 0.75.
    Step(0.5f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    t->Play();
    Step(0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(TweenTest, SequencePlacesAppendJoinInsertIntervalsAndCallbacks) {
    float a = 0, b = 0, c = 0;
    std::vector<std::string> log;
    auto s = Tween::Sequence();
    // Append and AppendInterval add at the end, Join starts with the item before it, and Insert
    // takes an absolute position. The longer joined tween sets the end to 2, so the interval
    // reaches 3.
    s->Append(To(a, 1, 1)->SetEase(Ease::Linear))        // a: [0, 1]
        ->Join(To(b, 1, 2)->SetEase(Ease::Linear))       // b: [0, 2]
        ->AppendInterval(1)                              // end at 3
        ->AppendCallback([&] { log.push_back("at3"); })  // 3
        ->Append(To(c, 1, 1)->SetEase(Ease::Linear))     // c: [3, 4]
        ->InsertCallback(0.5f, [&] { log.push_back("at0.5"); })
        ->Insert(0, To(a, 5, 0.5f)->SetEase(Ease::Linear)->SetDelay(5))  // a again: [5, 5.5]
        ->OnComplete([&] { log.push_back("done"); });
    // The inserted tween's delay counts towards the length: 0 + 5 + 0.5 = 5.5, later than the end
    // of c at 4.
    EXPECT_EQ(s->Duration(), 5.5f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 0.125f);
    EXPECT_TRUE(log.empty());
    Step(0.5f);  // 0.75
    EXPECT_EQ(log, std::vector<std::string>{"at0.5"});
    // Items that the step jumps over still have to reach their end values, and their callbacks
    // still have to run.
    Step(2.5f);  // 3.25: jumped over b's end and the callback at 3
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_NEAR(c, 0.25f, 1e-5f);
    EXPECT_EQ(log, (std::vector<std::string>{"at0.5", "at3"}));
    // The inserted tween reads its start when its delay is over, so it goes from 1 to 5 and is at
    // 1 + 4 * 0.5 = 3 half way.
    Step(2);  // 5.25: a tweens again from its value then
    EXPECT_FLOAT_EQ(a, 3);
    Step(1);
    EXPECT_FLOAT_EQ(a, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"at0.5", "at3", "done"}));
    EXPECT_FALSE(s->IsActive());
}

TEST_F(TweenTest, SequenceCallbacksJumpedOverInOneFrameRunOnceInOrder) {
    std::vector<int> order;
    auto s = Tween::Sequence();
    // Added out of order on purpose: callbacks run by position, not by the order of the calls.
    s->InsertCallback(0, [&] { order.push_back(0); })
        ->InsertCallback(0.3f, [&] { order.push_back(3); })
        ->InsertCallback(0.1f, [&] { order.push_back(1); })
        ->InsertCallback(0.2f, [&] { order.push_back(2); })
        ->AppendInterval(0.2f);
    // This one step passes 0, 0.1 and 0.2 but not 0.3. The callback at position 0 is not skipped
    // either.
    Step(0.25f);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    Step(0.25f);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // Stepping on after the last callback must not run one again.
    Step(1);
    EXPECT_EQ(order.size(), 4u);
}

TEST_F(TweenTest, RestartingSequenceReplaysFromTheStartWithCallbacksEachLoop) {
    float v = 0;
    int calls = 0;
    auto s = Tween::Sequence();
    s->Append(To(v, 1, 1)->SetEase(Ease::Linear))
        ->Append(To(v, 3, 1)->SetEase(Ease::Linear))
        ->InsertCallback(1, [&] { ++calls; })
        ->SetLoops(2);
    // The second tween starts from the 1 that the first one left, so half way to 3 is 2.
    Step(1.5f);
    EXPECT_FLOAT_EQ(v, 2);
    // The value has to be put back to 0 for the second loop. A first tween that read its start
    // again would begin at 3.
    Step(1);  // 2.5: second loop, rewound to the first tween's start
    EXPECT_FLOAT_EQ(v, 0.5f);
    // Past the end at 4. The callback at 1 has run once in each of the two loops.
    Step(2);
    EXPECT_FLOAT_EQ(v, 3);
    EXPECT_EQ(calls, 2);
}

TEST_F(TweenTest, YoyoSequencePlaysBackwards) {
    float v = 0;
    auto s = Tween::Sequence();
    s->Append(To(v, 1, 1)->SetEase(Ease::Linear))
        ->Append(To(v, 3, 1)->SetEase(Ease::Linear))
        ->SetLoops(2, LoopType::Yoyo);
    Step(1.5f);
    EXPECT_FLOAT_EQ(v, 2);
    // The loop is 2 s long, so 2.5 lies 0.5 into the way back, at position 2 - 0.5 = 1.5.
    Step(1);  // 2.5 = position 1.5 backwards
    EXPECT_FLOAT_EQ(v, 2);
    // Crosses from the second tween back into the first, which then runs from 1 towards its own
    // start of 0.
    Step(1);  // position 0.5
    EXPECT_FLOAT_EQ(v, 0.5f);
    Step(1);
    EXPECT_FLOAT_EQ(v, 0);
}

TEST_F(TweenTest, KillingTheSequenceWithCompleteSetsEveryEndValue) {
    float a = 0, b = 0;
    int completes = 0;
    auto s = Tween::Sequence();
    s->Append(To(a, 1, 1))->Append(To(b, 2, 1))->SetId("seq")->OnComplete([&] { ++completes; });
    // Stops inside the first tween, so the second has not started when the sequence is killed;
    // completing must still set its end value.
    Step(0.5f);
    // The sequence counts as one; its nested tweens are not counted on their own.
    EXPECT_EQ(TweenManager::Kill("seq", true), 1);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 2);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, KillingAndCreatingTweensInsideCallbacksIsSafe) {
    float a = 0, b = 0, c = 0;
    TweenPtr tb = To(b, 1, 1);
    TweenPtr made;
    To(a, 1, 1)
        ->OnUpdate([&] {
            tb->Kill();  // kills a tween later in the list
            // Created in the middle of an update. The check keeps later updates from making more
            // of them.
            if (!made) made = To(c, 1, 1)->SetEase(Ease::Linear);
        })
        ->OnComplete([&] { TweenManager::KillAll(); });
    auto self = To(c, 9, 1);
    self->OnUpdate([self] { self->Kill(); });  // kills itself from its own callback
    Step(0.25f);
    EXPECT_FALSE(tb->IsActive());
    EXPECT_FALSE(self->IsActive());
    // OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375. The setter runs before OnUpdate, so this value
    // is written before the tween kills itself.
    EXPECT_EQ(c, 9 * 0.4375f) << "the self-killing tween applied once";
    Step(0.25f);  // the tween created in the callback starts here
    // The new tween reads its start here, 9 * 0.4375 = 3.9375, and goes a quarter of the way to 1,
    // giving about 3.2. Had it taken part in the update that created it, it would be further on.
    EXPECT_FLOAT_EQ(c, 9 * 0.4375f + (1 - 9 * 0.4375f) * 0.25f);
    // The first tween completes here, and its callback kills all tweens while the update is still
    // running.
    Step(1);
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, ShakeIsSeededRepeatableAndFadesBackToTheStart) {
    // Plays one whole shake from a fresh start value and returns a sample per frame, so that runs
    // can be compared by seed and options. The 60 steps cover its full second, which matters
    // because the tween refers to a local of this lambda.
    auto path = [&](uint64_t seed, bool fadeOut, bool snap) {
        Random::Seed(seed);
        Vec3 p{100.4f, 50, 0};
        std::vector<Vec3> samples;
        Tween::Shake([&] { return p; }, [&](Vec3 v) { p = v; }, 1, Vec3{20, 20, 0}, 10, 90, snap, fadeOut);
        for (int i = 0; i < 60; ++i) {
            Step(1.0f / 60);
            samples.push_back(p);
        }
        return samples;
    };
    const auto first = path(42, true, false);
    EXPECT_EQ(first, path(42, true, false));
    EXPECT_NE(first, path(43, true, false));
    // The last sample is back at the start, with no offset left over.
    EXPECT_FLOAT_EQ(first.back().x, 100.4f);
    EXPECT_FLOAT_EQ(first.back().y, 50);
    float largest = 0;
    for (const Vec3& v : first) largest = std::max(largest, Vec3::Distance(v, Vec3{100.4f, 50, 0}));
    // Guards against a shake that repeats perfectly but hardly moves.
    EXPECT_GT(largest, 5);
    // The strength of 20 limits the length of the offset, not each axis alone: 20 on both x and y
    // would give about 28.3. The extra 0.5 is slack.
    EXPECT_LE(largest, 20.5f);
    // The fade: the last shakes stay closer to the start than the first ones.
    float early = 0, late = 0;
    for (int i = 0; i < 15; ++i) early = std::max(early, Vec3::Distance(first[i], Vec3{100.4f, 50, 0}));
    // Compares the largest offset of the last quarter with that of the first quarter.
    for (int i = 45; i < 60; ++i) late = std::max(late, Vec3::Distance(first[i], Vec3{100.4f, 50, 0}));
    EXPECT_LT(late, early);
    // With snapping on, the samples are whole numbers, even though the start is 100.4.
    for (const Vec3& v : path(7, false, true)) {
        EXPECT_EQ(v.x, std::round(v.x));
        EXPECT_EQ(v.y, std::round(v.y));
    }
}

TEST_F(TweenTest, RotationShakeSwingsTheZAxisToBothSides) {
    Random::Seed(5);
    Vec3 r{0, 0, 0};
    // Strength is given on z alone, with randomness, snapping and fading switched off, so the
    // swing keeps its size and x must stay at exactly 0.
    Tween::Shake([&] { return r; }, [&](Vec3 v) { r = v; }, 1, Vec3{0, 0, 30}, 10, 0, false, false);
    float lo = 0, hi = 0;
    for (int i = 0; i < 60; ++i) {
        Step(1.0f / 60);
        lo = std::min(lo, r.z);
        hi = std::max(hi, r.z);
        EXPECT_EQ(r.x, 0);
    }
    // Both signs are checked, as a shake that leans to one side only would pass a test of its
    // size. The limit of 25 leaves room below the strength of 30.
    EXPECT_LT(lo, -25);
    EXPECT_GT(hi, 25);
    EXPECT_FLOAT_EQ(r.z, 0);
}

TEST_F(TweenTest, JoinAfterAnIntervalOrCallbackStartsWhereThatItemIs) {
    float a = 0, b = 0;
    auto s = Tween::Sequence();
    s->AppendInterval(1)
        ->Join(To(a, 1, 1)->SetEase(Ease::Linear))  // at the interval's start: 0
        ->InsertCallback(2, [] {})
        ->Join(To(b, 1, 1)->SetEase(Ease::Linear));  // at 2
    // If the join started at the interval's end, the value would still be 0 here.
    Step(0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    // At 2.5 the second tween is 0.5 into its run, which started with the callback at 2.
    Step(2);
    EXPECT_FLOAT_EQ(b, 0.5f);
}

TEST_F(TweenTest, LinkedTweenDiesWithItsObject) {
    float v = 0;
    int kills = 0;
    // Stands for the object the tween belongs to. The link must not keep it alive, or the reset
    // below would not end the tween.
    auto life = std::make_shared<char>();
    To(v, 1, 1)->SetEase(Ease::Linear)->SetLink(life)->OnKill([&] { ++kills; });
    Step(0.5f);
    life.reset();  // the object is gone: its tween must not write any more
    // A marker value: a write by the tween would replace it.
    v = -1;
    Step(0.25f);
    EXPECT_EQ(v, -1);
    // Losing the linked object counts as a kill, so OnKill still runs, once.
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, NestedSequencesAndNestedTweenCallbacks) {
    float a = 0, b = 0;
    std::vector<std::string> log;
    auto inner = Tween::Sequence();
    inner->Append(
        To(a, 1, 1)->SetEase(Ease::Linear)->OnStart([&] { log.push_back("a-start"); })->OnComplete([&] {
            log.push_back("a-done");
        }));
    inner->AppendCallback([&] { log.push_back("inner-end"); });
    auto outer = Tween::Sequence();
    outer->AppendInterval(0.5f)
        ->Append(inner)
        ->Append(To(b, 2, 1)->SetEase(Ease::Linear)->SetLoops(2, LoopType::Yoyo))
        ->OnComplete([&] { log.push_back("outer-done"); });
    // 0.5 for the interval, 1 for the inner sequence and 2 * 1 for the two loops of b.
    EXPECT_FLOAT_EQ(outer->Duration(), 3.5f);
    Step(1);  // 1.0: inner at 0.5
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(log, std::vector<std::string>{"a-start"});
    // Passes the end of the inner sequence at 1.5, so the nested tween's own OnComplete runs
    // before the callback appended after it.
    Step(1.5f);  // 2.5: b at its first loop's end
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a-start", "a-done", "inner-end"}));
    Step(0.5f);  // 3.0: b half way back
    EXPECT_FLOAT_EQ(b, 1);
    // Past the end at 3.5. Two yoyo loops bring b back to its start, so it ends at 0 and not at 2.
    Step(1);
    EXPECT_FLOAT_EQ(b, 0);
    EXPECT_EQ(log.back(), "outer-done");
    EXPECT_FALSE(outer->IsActive());
    EXPECT_FALSE(inner->IsActive()) << "nested tweens end with their sequence";
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, ShakeTurnsVibratoTimes) {
    // The shake draws from this stream, so the result does not depend on what other tests took
    // from the shared generator.
    RandomStream rng(11);
    float x = 0, previous = 0, direction = 0;
    int turns = 0;
    Tween::Shake(
        [&] {
            return Vec3{x, 0, 0};
        },
        [&](Vec3 v) { x = v.x; }, 1, ShakeOptions{Vec3{10, 0, 0}, 6, 0, false, false}, rng);
    // Small steps give about 100 samples per shake, so no change of direction falls between two of
    // them.
    for (int i = 0; i < 600; ++i) {
        Step(1.0f / 600);
        const float d = x - previous;
        // Tiny differences are rounding noise or standstill and must not count as a turn.
        if (std::fabs(d) > 1e-6f) {
            const float dir = d > 0 ? 1.f : -1.f;
            // The direction is 0 until the first movement, so setting off is not counted as a
            // turn.
            if (direction != 0 && dir != direction) ++turns;
            direction = dir;
        }
        previous = x;
    }
    EXPECT_EQ(turns, 6);
    EXPECT_NEAR(x, 0, 1e-5f);
}

TEST_F(TweenTest, ThrowingSetterEndsOnlyItsTween) {
    float ok = 0;
    To(ok, 1, 1)->SetEase(Ease::Linear);
    auto bad = Tween::To([] { return 0.0f; }, [](float) { throw std::runtime_error("setter failed"); }, 1, 1);
    // The exception must stay inside the manager's update: the failing tween ends, and the other
    // one still gets its half step.
    EXPECT_NO_THROW(Step(0.5f));
    EXPECT_FALSE(bad->IsActive());
    EXPECT_FLOAT_EQ(ok, 0.5f);
}

}  // namespace
