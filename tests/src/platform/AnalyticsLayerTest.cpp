// What the platform layer gives the HTTP service and the analytics: the desktop analytics
// layer's JSON lines with the profile, the channel it is set up with, the bridge as the
// HTTP layer's IBridgeInfo, and the story line and debug flag of requests.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Platform.h"
#include "engine/scene/Node.h"
#include "qel_build_settings.h"
#include "src/core/Ana.h"
#include "src/core/IBridgeInfo.h"
#include "src/core/MainContainer.h"
#include "src/core/StartupHooks.h"
#include "src/net/Api.h"
#include "src/platform/desktop/DesktopAnalytics.h"
#include "src/platform/startup/InitPCPlatform.h"
#include "tests/src/platform/PlatformTestScene.h"

namespace {

class AnalyticsLayerTest : public QelTest::PlatformTestScene {
protected:
    // Reads the analytics file back, one JSON document per line. A malformed line makes parse
    // throw and so fails the test; a file that cannot be opened gives an empty list.
    std::vector<nlohmann::json> Lines() {
        std::vector<nlohmann::json> out;
        std::ifstream in(Platform::DesktopAnalytics::File());
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(AnalyticsLayerTest, DesktopEventsAreJsonLinesWithTheProfile) {
    auto desktop = std::make_shared<Platform::DesktopAnalytics>();
    // Replaces the recording analytics of the base scene, so the Ana calls below reach the layer
    // that writes the file.
    Qel::Ana::SetService(desktop);
    desktop->Init("cid", "offical", "0.1.0");
    Qel::Ana::OnEvent("#goBackHome");
    Qel::Ana::SetProfileId("77");
    // The quotes in the name must be escaped in the file, or the line would not parse when it is
    // read back.
    Qel::Ana::SetProfileName("Ann \"the\" Owl");
    Qel::Ana::OnEvent("#readReadDuration", {{"#chapterid", std::string("12")}, {"#duration", 95}});
    Qel::Ana::ClearProfileName();
    Qel::Ana::OnEvent("#adLoadSuc", {{"#scene", std::string("ch5")}});

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "#goBackHome");
    EXPECT_EQ(lines[0]["profileId"], "");
    EXPECT_EQ(lines[0]["channel"], "offical");
    EXPECT_EQ(lines[0]["version"], "0.1.0");
    EXPECT_EQ(lines[1]["profileId"], "77");
    EXPECT_EQ(lines[1]["profileName"], "Ann \"the\" Owl");
    EXPECT_EQ(lines[1]["properties"]["#chapterid"], "12");
    EXPECT_EQ(lines[1]["properties"]["#duration"], 95) << "numbers stay numbers";
    EXPECT_GT(lines[1]["time"].get<int64_t>(), 0);
    EXPECT_EQ(lines[2]["profileName"], "");
    EXPECT_EQ(lines[2]["properties"]["#scene"], "ch5");
}

TEST_F(AnalyticsLayerTest, TheChannelIsTheSubChannelOrTheBuildsOwn) {
    using Common::Platform::InitPCPlatform;
    EXPECT_EQ(InitPCPlatform::AnalyticsChannel(""), "offical");
    // An empty sub-channel and the literal "unknow" both count as not set and fall back to the
    // build's channel; a real name passes through.
    EXPECT_EQ(InitPCPlatform::AnalyticsChannel("unknow"), "offical");
    EXPECT_EQ(InitPCPlatform::AnalyticsChannel("taptap"), "taptap");
}

TEST_F(AnalyticsLayerTest, TheDesktopStartUpSetsTheAnalyticsUp) {
    Eng::Node::Create("PlatformStartup")->AddComponent<Common::Platform::InitPCPlatform>();
    // The step gives the component a frame for its start-up before the values it passed to Init
    // are read.
    Step();
    EXPECT_EQ(analytics->clientId, BuildSettings::TAP_CLIENT_ID);
    // The name "steam" is neither empty nor "unknow", so the rule tested above leaves it
    // unchanged.
    EXPECT_EQ(analytics->initChannel, "steam") << "the desktop bridge's sub-channel";
    EXPECT_EQ(analytics->initVersion, Eng::Platform::Get()->AppVersionName());
}

TEST_F(AnalyticsLayerTest, TheBridgeAnswersTheHttpLayersQuestions) {
    auto info = Qel::MainContainer::Instance().Resolve<Qel::IBridgeInfo>();
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info.value()->GetSubChannel(), "steam");
    EXPECT_EQ(info.value()->GetVersionCode(), "110");
    EXPECT_EQ(info.value()->GetOaid(), "");
}

TEST_F(AnalyticsLayerTest, StartUpSetsTheStoryLineAndDebugFlagOfRequests) {
    auto& hooks = Qel::StartupHooks::Get();
    // Asserted before use, so that a hook nobody installed shows up as a plain failure and is not
    // called.
    ASSERT_TRUE(hooks.SetLineId && hooks.SetDebugMode);
    hooks.SetLineId(31);
    hooks.SetDebugMode(1);
    EXPECT_EQ(Qel::Api::LineID, 31);
    EXPECT_EQ(Qel::Api::DebugMode, 1);
    // Both values are static and would carry over into later tests, so the default line and a
    // debug flag of 0 are put back.
    hooks.SetLineId(Qel::Api::LINEID);
    hooks.SetDebugMode(0);
}

}  // namespace
