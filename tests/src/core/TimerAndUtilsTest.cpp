// Count-down texts and time stamps, the screen aspect classes, platform-dependent helpers
// (suffix, clipboard, quit) and the routine-based delays of QelUtils.
#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/scene/Node.h"
#include "src/core/GameTimerUntils.h"
#include "src/core/IToastService.h"
#include "src/core/QelUtils.h"
#include "tests/src/core/CoreTestScene.h"

namespace {

using namespace Qel;

// Only minutes and seconds are shown. 3725 s is 1 h 2 min 5 s and gives "02:05", and exactly 3600
// s gives "00:00", so the text alone cannot tell an hour from nothing.
TEST(GameTimerUntilsTest, ClockTextDropsWholeHours) {
    const std::pair<int64_t, const char*> cases[] = {
        {3725, "02:05"}, {59, "00:59"}, {0, "00:00"}, {3600, "00:00"}, {600, "10:00"}, {7199, "59:59"},
    };
    for (const auto& [t, want] : cases) EXPECT_EQ(GameTimerUntils::TurnSecondsToClock(t), want) << t;
}

// Picks hours, minutes or seconds by size and drops the rest without rounding: 3725 s gives one
// hour, and 3599 s stays at 59 minutes.
TEST(GameTimerUntilsTest, DurationTextUsesTheLargestWholeUnit) {
    const std::pair<int64_t, const char*> cases[] = {
        {3725, "1小时"}, {7200, "2小时"}, {3599, "59分钟"}, {60, "1分钟"}, {59, "59秒"}, {0, "0秒"},
    };
    for (const auto& [t, want] : cases) EXPECT_EQ(GameTimerUntils::TurnSecondsToCSTime(t), want) << t;
}

TEST(GameTimerUntilsTest, ResidueOfAPastOrPresentTimeIsZeroClock) {
    // The expectations below hold only while no server time has been received: with the stamp at
    // 0, the remaining time equals the value passed in. An assertion stops the test if that is not
    // so.
    ASSERT_EQ(GameTimerUntils::LastServetTimeStamp, 0);
    EXPECT_EQ(GameTimerUntils::GetResidueClockTime(-5), "00:00");
    EXPECT_EQ(GameTimerUntils::GetResidueClockTime(0), "00:00");
    // 125 - 0 leaves 125 s, which is 2 min 5 s.
    EXPECT_EQ(GameTimerUntils::GetResidueClockTime(125), "02:05");
    EXPECT_EQ(GameTimerUntils::GetCurServerTimeStamp(), 0);
    EXPECT_EQ(GameTimerUntils::ServerRemianTime(40), 40);
}

TEST(GameTimerUntilsTest, StampsCountSecondsSinceTheEpoch) {
    const auto now = static_cast<long long>(std::time(nullptr));
    // Two seconds of tolerance, because the clock moves on between the two readings.
    EXPECT_NEAR(static_cast<double>(GameTimerUntils::GetTimeStamp()), static_cast<double>(now), 2.0);
    std::time_t epoch = 0;
    std::tm local{};
    // Turning the epoch into local time first means the conversion back has to undo the same time
    // zone, so 0 is expected in whichever zone the test runs.
    localtime_r(&epoch, &local);
    EXPECT_EQ(GameTimerUntils::ConvertDateTimeToSecondsTimeStamp(local), 0);
    // This stamp is in milliseconds, hence the division before it is compared with seconds.
    EXPECT_NEAR(static_cast<double>(QelUtils::GetCurrTimeLong()) / 1000.0, static_cast<double>(now), 2.0);
    // Only the lengths are compared, since the two calls may fall into different milliseconds.
    EXPECT_EQ(QelUtils::GetCurrTime().size(), std::to_string(QelUtils::GetCurrTimeLong()).size());
}

TEST(QelUtilsTest, ScreenTypeByAspect) {
    // The pairs sit close to the class limits. 1.7, 2.16 and 2.33 already belong to the wider
    // class, while 1.69, 2.15 and 2.32 do not.
    const std::pair<float, eScreenType> cases[] = {
        {1.333f, eScreenType::MSmall},   {1.69f, eScreenType::MSmall},    {1.7f, eScreenType::Small169},
        {1.777f, eScreenType::Small169}, {2.0f, eScreenType::Midlle189},  {2.15f, eScreenType::Midlle189},
        {2.16f, eScreenType::Hight1959}, {2.32f, eScreenType::Hight1959}, {2.33f, eScreenType::MHight},
        {3.0f, eScreenType::MHight},
    };
    for (const auto& [r, want] : cases) EXPECT_EQ(QelUtils::ScreenTypeOf(r), want) << r;
}

TEST(QelUtilsTest, TagHelpers) {
    EXPECT_EQ(QelUtils::FormatTextColorSize("x", "#FF0000", 20), "<size=20><color=#FF0000>x</color></size>");
    EXPECT_EQ(QelUtils::FormatTextSize("x", 28), "<size=28>x</size>");
    // Only the first match is wrapped; the second "bc" stays as it is.
    EXPECT_EQ(QelUtils::FormatTextSize("abcabc", "bc", 30), "a<size=30>bc</size>abc");
    EXPECT_EQ(QelUtils::FormatTextSize("abc", "BC", 30), "abc");  // ordinal: case matters
    EXPECT_EQ(QelUtils::FormatTextSize("abc", "", 30), "abc");
}

TEST(QelUtilsTest, RandomPositionsStayInTheirRanges) {
    // A fixed seed makes a failure repeatable.
    Eng::Random::Seed(7);
    const auto points = QelUtils::GeneraRandomPosition(-10, 10, 5, 6, 50);
    ASSERT_EQ(points.size(), 50u);
    // Both ends are allowed, so a position may lie exactly on a limit.
    for (const auto& p : points) {
        EXPECT_GE(p.x, -10);
        EXPECT_LE(p.x, 10);
        EXPECT_GE(p.y, 5);
        EXPECT_LE(p.y, 6);
    }
    EXPECT_TRUE(QelUtils::GeneraRandomPosition(0, 1, 0, 1, 0).empty());
}

// A device that says which OS it runs.
class FakeDevice : public Eng::PlatformServices {
public:
    explicit FakeDevice(std::string os) : mOs(std::move(os)) {}
    std::string OSName() const override { return mOs; }
    // Differs from the sizes given by the UI root below, so a value read from the wrong source
    // shows up.
    int ScreenWidth() const override { return 2340; }
    int ScreenHeight() const override { return 1080; }

private:
    std::string mOs;  // reported OS name
};

// Records the toasts it is asked to show.
class RecordingToast : public IToastService {
public:
    void ShowToast(const std::string& text, float time) override { shown.emplace_back(text, time); }
    std::vector<std::pair<std::string, float>> shown;  // text and time of each toast
};

class QelUtilsSceneTest : public QelTest::CoreTestScene {
protected:
    // The platform is global, so the fake is taken out before the base scene is torn down and
    // cannot reach a later test.
    void TearDown() override {
        Eng::Platform::Set(nullptr);
        CoreTestScene::TearDown();
    }
    // The delays run as routines of a component, so the tests need one on a live node; the plain
    // base class is enough.
    Eng::Component* MakeOwner() {
        return Eng::Node::Create("owner", app->Root().Layer(Eng::UILayer::Common))
            ->AddComponent<Eng::Component>();
    }
};

TEST_F(QelUtilsSceneTest, SizesComeFromTheUIRootAndThePlatform) {
    EXPECT_EQ(QelUtils::GetGameWidth(), 1920);
    EXPECT_EQ(QelUtils::GetGameHeight(), 1080);
    EXPECT_EQ(QelUtils::GetScreenType(), eScreenType::Small169);
    // 2340 / 1080 is about 2.167, just over the 2.16 limit, so the class changes from Small169 to
    // Hight1959.
    app->Root().SetScreenSize(2340, 1080);
    EXPECT_EQ(QelUtils::GetGameWidth(), 2340);
    EXPECT_EQ(QelUtils::GetScreenType(), eScreenType::Hight1959);
    app->Root().SetScreenSize(1440, 1080);  // 4:3 tablet
    EXPECT_EQ(QelUtils::GetGameWidth(), 1440);
    EXPECT_EQ(QelUtils::GetScreenType(), eScreenType::MSmall);

    Eng::Platform::Set(std::make_shared<FakeDevice>("android"));
    // The UI root still reports 1440 at this point, so 2340 can only come from the platform.
    EXPECT_EQ(QelUtils::GetGameScreenWidth(), 2340);
    EXPECT_EQ(QelUtils::GetGameScreenHeight(), 1080);
    EXPECT_EQ(QelUtils::GetHardwareScreenWidth(), 2340);
}

TEST_F(QelUtilsSceneTest, SpineSuffixAndMobileByOperatingSystem) {
    struct Case {
        const char* os;
        const char* withPoint;
        bool mobile;
    };
    // Systems without a suffix of their own get the ios one, yet linux and macos do not count as
    // mobile.
    const Case cases[] = {
        {"windows", ".unity3dw", false}, {"android", ".unity3da", true}, {"ios", ".unity3di", true},
        {"linux", ".unity3di", false},   {"macos", ".unity3di", false},
    };
    for (const auto& c : cases) {
        Eng::Platform::Set(std::make_shared<FakeDevice>(c.os));
        EXPECT_EQ(QelUtils::getSpineSuffix(true), c.withPoint) << c.os;
        // The form without the point is the same suffix minus its first character.
        EXPECT_EQ(QelUtils::getSpineSuffix(false), std::string(c.withPoint).substr(1)) << c.os;
        EXPECT_EQ(QelUtils::isMobilePlatform(), c.mobile) << c.os;
    }
}

TEST_F(QelUtilsSceneTest, CopyTextFillsTheClipboardAndToasts) {
    auto toast = std::make_shared<RecordingToast>();
    // The service is installed globally, so it is taken out again further down, which also sets up
    // the case without toasts.
    IToastService::Install(toast);
    Eng::Platform::Set(std::make_shared<Eng::PlatformServices>());
    QelUtils::CopyText("uid-1234");
    EXPECT_EQ(Eng::Platform::Get()->GetClipboard(), "uid-1234");
    ASSERT_EQ(toast->shown.size(), 1u);
    EXPECT_EQ(toast->shown[0].first, "已复制用户ID");
    EXPECT_FLOAT_EQ(toast->shown[0].second, 1.5f);

    // Without a toast service the copy still happens.
    IToastService::Install(nullptr);
    QelUtils::CopyText("again");
    EXPECT_EQ(Eng::Platform::Get()->GetClipboard(), "again");
}

TEST_F(QelUtilsSceneTest, ExitAppAsksTheLoopToQuit) {
    // A new platform object, so the quit request starts as false whatever ran before.
    Eng::Platform::Set(std::make_shared<Eng::PlatformServices>());
    EXPECT_FALSE(Eng::Platform::Get()->QuitRequested());
    QelUtils::ExitApp();
    EXPECT_TRUE(Eng::Platform::Get()->QuitRequested());
}

TEST_F(QelUtilsSceneTest, DelaysRunOnTheOwnersRoutines) {
    Eng::Component* owner = MakeOwner();
    int seconds = 0, frames = 0, now = 0, oneFrame = 0;
    QelUtils::DelayToDo(owner, 0.5f, [&] { ++seconds; });
    QelUtils::DelayFrame(
        owner, [&] { ++frames; }, 3);
    // A delay of 0 frames runs inside the call itself, which is why now is 1 before the first
    // Step.
    QelUtils::DelayFrame(
        owner, [&] { ++now; }, 0);
    QelUtils::DelayOneFrame(owner, [&] { ++oneFrame; });
    EXPECT_EQ(now, 1);
    EXPECT_EQ(oneFrame, 0);
    Step();
    EXPECT_EQ(oneFrame, 1);
    Step();
    EXPECT_EQ(frames, 0);
    Step();
    EXPECT_EQ(frames, 1);
    Step(24);  // 27 frames = 0.45 s
    EXPECT_EQ(seconds, 0);
    // Brings the total to 33 frames, about 0.55 s, which is past the 0.5 s delay.
    Step(6);
    EXPECT_EQ(seconds, 1);
}

TEST_F(QelUtilsSceneTest, DelayOfADeactivatedOwnerNeverRuns) {
    Eng::Component* owner = MakeOwner();
    int runs = 0;
    QelUtils::DelayToDo(
        owner, 0.1f, [&] { ++runs; }, true);
    // Switched off after the delay has started: the routine stops with its owner. 20 frames are
    // about 0.33 s, well over the 0.1 s delay, so it had time to run.
    owner->node()->SetActive(false);
    Step(20);
    EXPECT_EQ(runs, 0);
}

TEST(QelUtilsThreadTest, DoAsyncRunsOnAnotherThread) {
    std::promise<std::thread::id> ran;
    auto result = ran.get_future();
    QelUtils::DoAsync([&ran] { ran.set_value(std::this_thread::get_id()); });
    // The time limit turns work that never runs into a failure. It must be an assertion, because
    // get would otherwise block for good.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_NE(result.get(), std::this_thread::get_id());
}

}  // namespace
