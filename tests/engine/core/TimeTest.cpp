// The frame clock: scaling, clamping and reset.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Time.h"

namespace {

TEST(Time, GameTimeIsScaledAndDeltaClamped) {
    Eng::Time::Reset();
    Eng::Time::SetTimeScale(0.5f);
    Eng::Time::Advance(0.5f);  // a hitch: the step fed to game logic is clamped
    // The 0.5 s step is cut to 0.1 s, and the scale of 0.5 makes that 0.05 s of game time. Real
    // time still takes the full 0.5 s.
    EXPECT_FLOAT_EQ(Eng::Time::unscaledDeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(Eng::Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Eng::Time::time(), 0.05f);
    EXPECT_FLOAT_EQ(Eng::Time::realTime(), 0.5f);
    EXPECT_EQ(Eng::Time::frameCount(), 1);
    Eng::Time::Reset();
    EXPECT_EQ(Eng::Time::time(), 0.0f);
    EXPECT_EQ(Eng::Time::timeScale(), 1.0f);
}

TEST(Time, BadStepsAndScalesDoNotRunTimeBackwards) {
    Eng::Time::Reset();
    // Negative and NaN steps add no time, but both still count as frames.
    Eng::Time::Advance(-1.0f);
    Eng::Time::Advance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Eng::Time::time(), 0.0f);
    EXPECT_EQ(Eng::Time::realTime(), 0.0f);
    EXPECT_EQ(Eng::Time::frameCount(), 2);
    // A negative scale becomes 0, so the next step moves the unscaled delta and leaves game time
    // standing.
    Eng::Time::SetTimeScale(-3);
    EXPECT_EQ(Eng::Time::timeScale(), 0.0f);
    Eng::Time::Advance(0.05f);
    EXPECT_EQ(Eng::Time::time(), 0.0f);
    EXPECT_FLOAT_EQ(Eng::Time::unscaledDeltaTime(), 0.05f);
    // The clock is global; this puts the scale back to 1 for later tests.
    Eng::Time::Reset();
}

}  // namespace
