// JLog: the OpenLog switch, the exception log that always writes, and the coloured
// prefix of its lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "src/core/ExtStr.h"
#include "src/core/JLog.h"

namespace {

using namespace Qel;

// Captures what JLog sends to the engine log and compares it with the text each call returns. The
// fixture installs a sink that appends level and text to a list, so a test can show that a line
// was written or that none was. The switch, the sink and the environment variable are
// process-wide, so they are put back after each test. The string tag helpers at the end need none
// of this and run without the fixture.
class JLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        JLog::OpenLog = false;
        Eng::Log::SetSink([this](Eng::LogLevel level,
                                 std::string_view text) { lines.emplace_back(level, std::string(text)); },
                          false);
    }
    void TearDown() override {
        // The sink holds this fixture's pointer, so it has to go before the fixture is destroyed.
        Eng::Log::SetSink(nullptr);
        JLog::OpenLog = false;
        unsetenv("QEL_LOG");
    }
    std::vector<std::pair<Eng::LogLevel, std::string>> lines;  // captured engine log lines
};

// The leveled calls return their text without the tag even while the log is closed, so callers can
// use the result either way.
TEST_F(JLogTest, ClosedLogWritesNoLeveledLinesButExceptionsAlways) {
    EXPECT_EQ(JLog::I("info", "Tag"), "info");
    EXPECT_EQ(JLog::Log("log", "Tag"), "log");
    EXPECT_EQ(JLog::d("d"), "d");
    EXPECT_EQ(JLog::W("warn", "Tag"), "warn");
    EXPECT_EQ(JLog::w("w"), "w");
    EXPECT_EQ(JLog::E("error", "Tag"), "error");
    EXPECT_EQ(JLog::e("e"), "e");
    EXPECT_TRUE(lines.empty());

    const std::runtime_error boom("disk full");
    EXPECT_EQ(JLog::E(boom), "disk full");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, Eng::LogLevel::Error);
    EXPECT_NE(lines[0].second.find("disk full"), std::string::npos);

    // The cast picks the exception pointer overload. Null gives an empty string and writes no
    // line, so the count stays at 1.
    EXPECT_EQ(JLog::E(static_cast<const std::exception*>(nullptr)), "");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(JLogTest, PreTextIsTheTagInAColourTag) {
    EXPECT_EQ(JLog::PreText("Net", JLog::INFO_COLOR), "<color=#00FF00FF>[Net]: </color>");
    EXPECT_EQ(JLog::PreText("Net", JLog::WARN_COLOR), "<color=#FFEB04FF>[Net]: </color>");
    EXPECT_EQ(JLog::PreText("Net", JLog::ERROR_COLOR), "<color=#FF0000FF>[Net]: </color>");
    // An empty tag gives no prefix at all, not empty brackets.
    EXPECT_EQ(JLog::PreText("", JLog::ERROR_COLOR), "");
}

TEST_F(JLogTest, OpenLogWritesPrefixedLinesAtTheirLevels) {
    JLog::SetOpenLog(true);
    JLog::I("hello", "Read");
    // Without a tag the line is written bare, with no colour markup.
    JLog::W("careful");
    JLog::E("broken", "Net");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              std::make_pair(Eng::LogLevel::Info, std::string("<color=#00FF00FF>[Read]: </color>hello")));
    EXPECT_EQ(lines[1], std::make_pair(Eng::LogLevel::Warn, std::string("careful")));
    EXPECT_EQ(lines[2],
              std::make_pair(Eng::LogLevel::Error, std::string("<color=#FF0000FF>[Net]: </color>broken")));
}

TEST_F(JLogTest, EnvironmentSwitchTurnsTheLogOn) {
    setenv("QEL_LOG", "0", 1);
    JLog::InitFromEnvironment();
    EXPECT_FALSE(JLog::OpenLog);
    setenv("QEL_LOG", "1", 1);
    JLog::InitFromEnvironment();
    EXPECT_TRUE(JLog::OpenLog);
}

TEST(ExtStrTest, ColourAndSizeTags) {
    EXPECT_EQ(ExtStr::ChangeColor("hi", "FF0000"), "<color=#FF0000>hi</color>");
    // Channels are scaled to 0-255 and rounded: 0.5 * 255 = 127.5 becomes 128, hex 80, where
    // cutting off would give 7F. Alpha is written too, unlike the string form, which inserts its
    // digits as given.
    EXPECT_EQ(ExtStr::ChangeColor("hi", Eng::Color{1, 0.5f, 0, 1}), "<color=#FF8000FF>hi</color>");
    EXPECT_EQ(ExtStr::ChangeSize("hi", 36), "<size=36>hi</size>");
}

}  // namespace
