// Events, random ranges, log capture and the headless platform services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"

namespace {

using namespace Eng;

TEST(Event, ChangesDuringInvokeTakeEffectAfterwards) {
    Event<int> ev;
    std::vector<std::string> calls;
    // Captured by reference because the id exists only after the second AddListener, while the
    // first listener already needs it.
    int second = 0;
    ev.AddListener([&](int v) {
        calls.push_back("a" + std::to_string(v));
        ev.RemoveListener(second);                                                    // removed: not called
        ev.AddListener([&](int w) { calls.push_back("late" + std::to_string(w)); });  // next Invoke
    });
    second = ev.AddListener([&](int v) { calls.push_back("b" + std::to_string(v)); });
    ev.Invoke(1);
    EXPECT_EQ(calls, std::vector<std::string>{"a1"});
    // The first listener and one "late" are left; the removed one no longer counts.
    EXPECT_EQ(ev.ListenerCount(), 2);
    calls.clear();
    // The first listener now removes an id that is already gone and adds another "late". Only the
    // "late" from the previous call runs, so there is one "late2", not two.
    ev.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "late2"}));
    ev.RemoveAllListeners();
    EXPECT_EQ(ev.ListenerCount(), 0);
}

TEST(Random, RangesIncludeBothEndsAndSeedsRepeat) {
    Random::Seed(1234);
    std::set<int> seen;
    // With 2000 draws over five values, missing one is practically impossible, and the fixed seed
    // makes the outcome repeatable.
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 7);
        seen.insert(v);
        const float f = Random::Range(-1.0f, 2.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Random::Range(5, 5), 5);
    RandomStream a(99), b(99), c(100);
    std::vector<int> sa, sb, sc;
    for (int i = 0; i < 8; ++i)
        sa.push_back(a.Range(0, 1000)), sb.push_back(b.Range(0, 1000)), sc.push_back(c.Range(0, 1000));
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa, sc);
    // Neither the draws nor the separate streams change the seed reported for the shared
    // generator.
    EXPECT_EQ(Random::CurrentSeed(), 1234u);
}

TEST(Random, SeedComesFromQelSeed) {
    ::setenv("QEL_SEED", "777", 1);
    ASSERT_TRUE(Random::ReseedFromEnvironment());
    EXPECT_EQ(Random::CurrentSeed(), 777u);
    // This first draw after reseeding from the variable must match the first draw after Seed(777),
    // which shows that the text was read as that number.
    const int first = Random::Range(0, 1 << 30);
    Random::Seed(777);
    EXPECT_EQ(Random::Range(0, 1 << 30), first);
    ::unsetenv("QEL_SEED");
    // Without the variable the call reports that it did not reseed.
    EXPECT_FALSE(Random::ReseedFromEnvironment());
}

TEST(Log, SinkCapturesLinesAtOrAboveTheLevel) {
    std::vector<std::pair<LogLevel, std::string>> lines;
    // The sink writes to a local vector, so it has to be removed before this test returns.
    Log::SetSink([&](LogLevel l, std::string_view t) { lines.emplace_back(l, std::string(t)); }, false);
    const LogLevel before = Log::Level();
    Log::SetLevel(LogLevel::Warn);
    Log::Info("dropped");
    Log::Warn("kept");
    Log::Exception(std::runtime_error("bad file"));
    // Level and sink are shared by the whole program. Both are put back before the ASSERT below,
    // which leaves the test early on failure.
    Log::SetLevel(before);
    Log::SetSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, LogLevel::Warn);
    EXPECT_EQ(lines[0].second, "kept");
    EXPECT_EQ(lines[1].first, LogLevel::Error);
    // Only part of the text is matched, so the log may add its own words around the exception's
    // message.
    EXPECT_NE(lines[1].second.find("bad file"), std::string::npos);
}

TEST(Platform, HeadlessDefaultsAndReplacement) {
    auto p = Platform::Get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ScreenWidth(), 1920);
    EXPECT_EQ(p->ScreenHeight(), 1080);
    EXPECT_EQ(p->OSName(), "linux");
    // Bytes outside ASCII must come back from the clipboard unchanged.
    p->SetClipboard("\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_EQ(p->GetClipboard(), "\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_FALSE(p->QuitRequested());
    p->Quit();
    EXPECT_TRUE(p->QuitRequested());

    // One override is enough, as the base class has a default for the other services.
    struct Small : PlatformServices {
        int ScreenWidth() const override { return 800; }
    };
    Platform::Set(std::make_shared<Small>());
    EXPECT_EQ(Platform::Get()->ScreenWidth(), 800);
    // Null brings the headless default back. Quit was requested on the earlier default, yet the
    // flag reads false afterwards, so that request does not carry over.
    Platform::Set(nullptr);
    EXPECT_EQ(Platform::Get()->ScreenWidth(), 1920);
    EXPECT_FALSE(Platform::Get()->QuitRequested());
}

}  // namespace
