// The platform bridge: every Android operation calls its "a_" method with its arguments
// and converts the result; the desktop and iOS columns; the native callbacks (login, notch,
// oaid, share timing, ad status) and the singleton.
#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/scene/Node.h"
#include "src/core/Constant.h"
#include "src/core/EventUI.h"
#include "src/core/UIManager.h"
#include "src/platform/InstallPlatform.h"
#include "src/platform/bridge/BridgeAndroid.h"
#include "src/platform/bridge/BridgeIOS.h"
#include "src/platform/bridge/BridgePC.h"
#include "src/platform/bridge/BridgeVantro.h"
#include "src/platform/login/UILoginPanel.h"
#include "tests/src/platform/PlatformTestScene.h"

namespace {

using namespace Platform;
using QelTest::RecordingJava;

class BridgeTest : public QelTest::PlatformTestScene {};

// A listener that keeps what it hears.
struct RecordingListener : IBridgeListener {
    // Keeps copies, because the records are checked after the callback, and its reference, have
    // ended.
    std::vector<PUserInfo> logins;
    std::vector<PShareInfo> shares;
    std::vector<PADInfo> ads;
    void LoginSuc(const PUserInfo& i) override { logins.push_back(i); }
    void ShareSuc(const PShareInfo& i) override { shares.push_back(i); }
    void ShowADStatus(const PADInfo& i) override { ads.push_back(i); }
};

TEST_F(BridgeTest, AndroidCallsEachJavaMethodByNameWithItsArguments) {
    BridgeAndroid bridge;
    // The Java object is created once, with the bridge. The calls below then go to it through the
    // static field "instance" and construct nothing more.
    ASSERT_EQ(java->constructed, std::vector<std::string>{BridgeAndroid::CLASS_NAME});
    using V = std::vector<JavaValue>;
    struct Case {
        std::function<void()> call;  // the operation
        std::string method;          // the Java method
        eJavaType result;            // the result type asked for
        V args;                      // the arguments passed
    };
    // Names cannot be derived by adding the prefix: accoutManager calls a_accountManager.
    // getAssetsString drops its argument, so its list is empty, and the int32_t matters because a
    // JavaValue compares by type as well as by value.
    const std::vector<Case> cases = {
        {[&] { bridge.joinQQGroup("k1", "u2"); }, "a_joinQQGroup", eJavaType::Void,
         V{std::string("k1"), std::string("u2")}},
        {[&] { bridge.openQQ("123"); }, "a_openQQ", eJavaType::Void, V{std::string("123")}},
        {[&] { bridge.OpenBrowseUrl("https://a"); }, "a_openBrowseUrl", eJavaType::Void,
         V{std::string("https://a")}},
        {[&] { bridge.OpenScore("s"); }, "a_openScore", eJavaType::Void, V{std::string("s")}},
        {[&] { bridge.logout(); }, "a_logout", eJavaType::Void, V{}},
        {[&] { bridge.accoutManager(); }, "a_accountManager", eJavaType::Void, V{}},
        {[&] { bridge.exit(true); }, "a_exit", eJavaType::Void, V{true}},
        {[&] { bridge.hasNotch(); }, "a_hasNotch", eJavaType::Boolean, V{}},
        {[&] { bridge.showAD("scene"); }, "a_showAD", eJavaType::Void, V{std::string("scene")}},
        {[&] { bridge.share("{}"); }, "a_share", eJavaType::Void, V{std::string("{}")}},
        {[&] { bridge.getVersionCode(); }, "a_getVersionCode", eJavaType::Int, V{}},
        {[&] { bridge.showFaq(); }, "a_showFaq", eJavaType::Void, V{}},
        {[&] { bridge.showMain(); }, "a_showMain", eJavaType::Void, V{}},
        {[&] { bridge.getFreeSpace(); }, "a_getFreeSpace", eJavaType::Long, V{}},
        {[&] { bridge.getAssetsString("not/passed"); }, "a_getAssetsString", eJavaType::String, V{}},
        {[&] { bridge.getSubChannel(); }, "a_getSubChannel", eJavaType::String, V{}},
        {[&] { bridge.getOaid(); }, "a_getOaid", eJavaType::String, V{}},
        {[&] { bridge.extMethod(1, "p"); }, "a_extMethod", eJavaType::String,
         V{int32_t{1}, std::string("p")}},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the size check proves exactly one call and calls[0]
        // belongs to this operation.
        java->calls.clear();
        c.call();
        ASSERT_EQ(java->calls.size(), 1u) << c.method;
        const auto& call = java->calls[0];
        EXPECT_EQ(call.className, BridgeAndroid::CLASS_NAME);
        EXPECT_EQ(call.field, "instance");
        EXPECT_EQ(call.method, c.method);
        EXPECT_EQ(call.result, c.result) << c.method;
        EXPECT_EQ(call.args, c.args) << c.method;
    }
    // login() makes no Java call: it starts the TapTap login.
    java->calls.clear();
    bridge.login();
    EXPECT_TRUE(java->calls.empty());
    EXPECT_EQ(Count(Qel::EventUI::TapLogin), 1);
}

TEST_F(BridgeTest, AndroidResultsAreConverted) {
    BridgeAndroid bridge;
    java->answers["a_getVersionCode"] = int32_t{321};
    java->answers["a_hasNotch"] = true;
    // Five billion is above 2,147,483,647, the largest 32-bit value, so a result narrowed to an
    // int on the way would fail the check below.
    java->answers["a_getFreeSpace"] = int64_t{5'000'000'000};
    java->answers["a_getSubChannel"] = std::string("huawei");
    java->answers["a_extMethod"] = std::string("ok");
    // The Java side answers with an int and the bridge hands out text, so 321 becomes "321".
    EXPECT_EQ(bridge.getVersionCode(), "321");
    EXPECT_TRUE(bridge.hasNotch());
    EXPECT_EQ(bridge.getFreeSpace(), 5'000'000'000);
    EXPECT_EQ(bridge.getSubChannel(), "huawei");
    EXPECT_EQ(bridge.extMethod(1, "x"), "ok");
    java->answers.clear();
    // With no answer the free space is -1, which callers can tell from a full disk at 0; text
    // results come back empty.
    EXPECT_EQ(bridge.getFreeSpace(), -1) << "no answer: unknown";
    EXPECT_EQ(bridge.getOaid(), "");
}

TEST_F(BridgeTest, DesktopColumn) {
    BridgePC pc;
    EXPECT_EQ(pc.getVersionCode(), "110");
    EXPECT_EQ(pc.getSubChannel(), "steam");
    EXPECT_FALSE(pc.hasNotch());
    EXPECT_EQ(pc.getFreeSpace(), -1);
    EXPECT_EQ(pc.getAssetsString("x"), "");
    EXPECT_EQ(pc.getOaid(), "");
    auto platform = Eng::Platform::Get();
    pc.OpenBrowseUrl("https://example.org/a");
    EXPECT_EQ(platform->LastOpenedURL(), "https://example.org/a");
    pc.OpenScore("https://example.org/score");
    EXPECT_EQ(platform->LastOpenedURL(), "https://example.org/score");
    // The group key from the configuration cannot change which page opens.
    pc.joinQQGroup("a&b=c#d", "");
    // The key is percent-encoded: & becomes %26, = becomes %3D and # becomes %23. Unencoded, the &
    // would start another parameter and the # would cut off the rest of the query.
    EXPECT_EQ(platform->LastOpenedURL(), std::string(BridgePC::QQ_GROUP_URL) + "a%26b%3Dc%23d");
    pc.openQQ("12345");
    EXPECT_EQ(platform->LastOpenedURL(), std::string(BridgePC::QQ_CHAT_URL) + "12345");
}

TEST_F(BridgeTest, DesktopLoginOpensTheAccountPanelForThisChannel) {
    BridgePC pc;
    pc.login();
    EXPECT_TRUE(Logged("调用自己的登录界面:offical,Chl"));
    auto* panel = Qel::UIManager::GetPanel<UILoginPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Layer(), Eng::UILayer::Common);
    // Opening the account panel and sending SteamLogin are alternatives, so the message must not
    // appear here.
    EXPECT_EQ(Count(Qel::EventUI::SteamLogin), 0);
    // The store channel with channel login would use the store's login instead.
    EXPECT_TRUE(BridgePC::UsesStoreLogin(Qel::Constant::CHL_STEAM, 1));
    EXPECT_FALSE(BridgePC::UsesStoreLogin(Qel::Constant::CHL_STEAM, 0));
    EXPECT_FALSE(BridgePC::UsesStoreLogin(Qel::Constant::CHL_OFFICAL, 1));
}

TEST_F(BridgeTest, IosNotchByDeviceModel) {
    // The number after the comma decides within a generation: 10,3 and 10,6 have a notch, 10,4 and
    // 10,5 do not, and 12,8 is an exception among the later ones. Other devices and names without
    // numbers count as having none.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"iPhone10,3", true},  {"iPhone11,2", true},  {"iPhone10,6", true},  {"iPhone13,1", true},
        {"iPhone10,4", false}, {"iPhone12,8", false}, {"iPhone10,5", false}, {"iPad8,1", false},
        {"iPhone", false},     {"iPhoneX", false},
    };
    for (const auto& [model, notch] : cases) EXPECT_EQ(BridgeIOS::ModelHasNotch(model), notch) << model;
    BridgeIOS ios;
    // The model is read through a replaceable function, so the test needs no device. The second
    // answer on the same object differs, which shows that BridgeIOS does not remember the first;
    // the remembering is done by Bridge::HasNotch.
    ios.DeviceModel = [] { return std::string("iPhone12,8"); };
    EXPECT_FALSE(ios.hasNotch());
    EXPECT_TRUE(Logged("不是刘海屏iPhone12,8"));
    ios.DeviceModel = [] { return std::string("iPhone11,2"); };
    EXPECT_TRUE(ios.hasNotch());
    EXPECT_TRUE(Logged("是刘海屏"));
    EXPECT_EQ(ios.getSubChannel(), "appstore");
    EXPECT_EQ(ios.getVersionCode(), "0");
}

TEST_F(BridgeTest, StartUpCreatesTheGamesBridgeAndTheSingletonFindsIt) {
    Platform::CreatePlatformObjects();
    Bridge* b = Bridge::Instance();
    // Two objects work together: the game's BridgeVantro is the singleton that callers and native
    // callbacks reach, and mBridge holds the platform implementation it forwards to.
    ASSERT_NE(dynamic_cast<BridgeVantro*>(b), nullptr);
    EXPECT_EQ(b->GetLoginType(), 100);
    EXPECT_NE(dynamic_cast<BridgePC*>(Bridge::mBridge.get()), nullptr) << "desktop implementation on Linux";
    Platform::CreatePlatformObjects();
    // Callers may hold the pointer from Instance, so a repeated start-up must not replace the
    // object.
    EXPECT_EQ(Bridge::Instance(), b) << "a second start-up keeps the one bridge";
    EXPECT_EQ(Bridge::MakeFor("android") != nullptr, true);
    EXPECT_NE(dynamic_cast<BridgeIOS*>(Bridge::MakeFor("ios").get()), nullptr);
    EXPECT_NE(dynamic_cast<BridgeAndroid*>(Bridge::MakeFor("android").get()), nullptr);
    EXPECT_NE(dynamic_cast<BridgePC*>(Bridge::MakeFor("macos").get()), nullptr);
}

TEST_F(BridgeTest, ForwardersCacheAndLog) {
    // Set before the start-up, which keeps an implementation that is already there. That is how
    // the Android bridge, with its recorded Java calls, runs under the forwarders on a desktop.
    Bridge::mBridge = std::make_unique<BridgeAndroid>();
    Platform::CreatePlatformObjects();
    java->answers["a_getSubChannel"] = std::string("");
    // An empty sub-channel is returned but not remembered, so the next call asks Java again.
    // "taptap" is then kept, and the later answer "other" is no longer asked for.
    EXPECT_EQ(Bridge::GetSubChannel(), "");
    java->answers["a_getSubChannel"] = std::string("taptap");
    EXPECT_EQ(Bridge::GetSubChannel(), "taptap");
    java->answers["a_getSubChannel"] = std::string("other");
    EXPECT_EQ(Bridge::GetSubChannel(), "taptap") << "cached once not empty";

    java->answers["a_hasNotch"] = true;
    EXPECT_TRUE(Bridge::HasNotch());
    // Dropping the first call's record makes the empty list below prove that the second answer did
    // not come from Java.
    java->calls.clear();
    EXPECT_TRUE(Bridge::HasNotch());
    EXPECT_TRUE(java->calls.empty()) << "the answer is cached";

    java->calls.clear();
    // A null second argument is passed on as an empty string, which also explains the trailing
    // space in the log line.
    EXPECT_TRUE(Bridge::OpenQQGroup("key", nullptr));
    EXPECT_TRUE(Logged("打开OpenQQGroup：key "));
    ASSERT_EQ(java->calls.size(), 1u);
    EXPECT_EQ(java->calls[0].args, (std::vector<JavaValue>{std::string("key"), std::string("")}));

    java->calls.clear();
    Bridge::OpenBrowseUrl("");
    EXPECT_TRUE(java->calls.empty()) << "an empty address is not forwarded";

    // The request leaves its flag and scene type in static fields, where the status callback later
    // finds them.
    Bridge::ShowAD("chapter", eBridgeFlag::FLAG_AD_UNLOCK_STORE);
    EXPECT_EQ(Bridge::Flag, 4);
    EXPECT_EQ(Bridge::ADSceneType, "chapter");

    java->answers["a_getOaid"] = std::string("native-oaid");
    EXPECT_EQ(BridgeVantro::GetOaid(), "native-oaid");
    Bridge::Instance()->showOaid("cb-oaid");
    EXPECT_TRUE(Logged("回调了oaid" + std::string("cb-oaid")));
    // Java still answers "native-oaid", so this shows that a value delivered by the callback takes
    // precedence over asking.
    EXPECT_EQ(BridgeVantro::GetOaid(), "cb-oaid");
}

TEST_F(BridgeTest, LoginCallbackSetsTheLoginTypeAndIgnoresAnEmptyUser) {
    Platform::CreatePlatformObjects();
    RecordingListener listener;
    Bridge* b = Bridge::Instance();
    // The list takes a plain pointer and does not own the listener, so the listener must stay
    // alive for the callbacks made below.
    b->mBridgeListener.push_back(&listener);
    // A record without a uid is dropped before the listeners hear of it, even though it has a
    // token.
    b->loginSuc(R"({"uid":"","token":"t"})");
    EXPECT_TRUE(listener.logins.empty());
    b->loginSuc(R"({"uid":"u7","token":"t","type":3,"nickname":"n"})");
    ASSERT_EQ(listener.logins.size(), 1u);
    // The type 3 in the record is overwritten with the bridge's own login type, 100.
    EXPECT_EQ(listener.logins[0].type, 100);
    EXPECT_EQ(listener.logins[0].uid, "u7");
    EXPECT_TRUE(Logged("回调的登录成功了"));

    b->hasNotch("true");
    // The callback delivers its answer as text. The optional lets "not known yet" differ from a
    // known false.
    EXPECT_EQ(Bridge::IsNotch, std::optional<bool>(true));
    EXPECT_TRUE(Logged("是否是刘海屏：True"));
    b->finish("");
    EXPECT_TRUE(Eng::Platform::Get()->QuitRequested());
}

TEST_F(BridgeTest, ShareSuccessCountsOnlyAfterThreeSeconds) {
    Platform::CreatePlatformObjects();
    RecordingListener listener;
    Bridge* b = Bridge::Instance();
    b->mBridgeListener.push_back(&listener);
    Bridge::Share("{}", eBridgeFlag::FLAG_SHARE_ASK_TIP);
    // Two seconds after the request is under the limit of three, so this success is logged as a
    // failure. Two more make four, and the same callback counts, so the refused one neither
    // restarted the clock nor dropped the request.
    RunFor(2.0f);
    b->shareSuc(R"({"flag":0})");
    EXPECT_TRUE(listener.shares.empty());
    EXPECT_TRUE(Logged("分享成功了，但是算失败，时间不够"));
    RunFor(2.0f);
    b->shareSuc(R"({"flag":0})");
    ASSERT_EQ(listener.shares.size(), 1u);
    // The record says flag 0, but listeners get 2, the value stored by Share.
    EXPECT_EQ(listener.shares[0].flag, 2) << "the flag of the request";
}

TEST_F(BridgeTest, AdStatusFailureToastsAndBadRecordsAreLogged) {
    Platform::CreatePlatformObjects();
    RecordingListener listener;
    Bridge* b = Bridge::Instance();
    b->mBridgeListener.push_back(&listener);
    b->showADStatus(R"({"status":2,"code":7})");
    EXPECT_TRUE(listener.ads.empty()) << "no ad request yet: flag 0 is ignored";
    // Once a request has set the flag to 1, the same kind of status is accepted. The record has
    // neither scene nor flag, so both are filled in from the request.
    Bridge::ShowAD("unlock", eBridgeFlag::FLAG_AD_RELIVE);
    b->showADStatus(R"({"status":2,"code":7,"errorMsg":"x"})");
    ASSERT_EQ(listener.ads.size(), 1u);
    EXPECT_EQ(listener.ads[0].sceneType, "unlock");
    EXPECT_EQ(listener.ads[0].flag, 1);
    // The toast shows up with the next frame, so a step comes before its text is read.
    Step();
    EXPECT_EQ(ToastText(), "广告播放失败7,请重试");
    // Text that is not JSON is caught and logged inside the callback, and the count below stays at
    // one because no listener is told.
    b->showADStatus("{not json");
    EXPECT_TRUE(Logged("广告状态解析失败："));
    EXPECT_EQ(listener.ads.size(), 1u);
}

}  // namespace
