// Analytics: events and the profile reach the installed analytics service (and nothing
// breaks without one); the attribution report is percent-encoded, signed over the text as
// sent, and stays home when no attribution service is configured.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "NetTestEnv.h"
#include "engine/core/Platform.h"
#include "engine/io/Http.h"
#include "server/http/FormCodec.h"
#include "src/core/Ana.h"
#include "src/core/MainContainer.h"
#include "src/data/AesEncryptUtil.h"
#include "src/net/RequestAna.h"

namespace QelTest {
namespace {

using Qel::Ana;
using Qel::EventAna;
using Qel::RequestAna;

// Keeps every call it gets, one line each.
class RecordingAnalytics final : public Qel::IAnalyticsService {
public:
    std::vector<std::string> calls;  // what arrived, in order
    void Init(const std::string& id, const std::string& channel, const std::string& version) override {
        calls.push_back("init " + id + " " + channel + " " + version);
    }
    // An int gets an "i" behind it, so a number sent as text stays distinct from a real one: 42
    // becomes "42i" but "1" stays "1". The line follows the iteration order of the properties, not
    // the order in which the caller wrote them.
    void OnEvent(const std::string& name, const Qel::AnaProperties& properties) override {
        std::string line = "event " + name;
        for (const auto& [k, v] : properties)
            line += " " + k + "=" +
                    (std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v)) + "i"
                                                    : std::get<std::string>(v));
        calls.push_back(line);
    }
    void SetProfileId(const std::string& id) override { calls.push_back("id " + id); }
    void SetProfileName(const std::string& name) override { calls.push_back("name " + name); }
    void ClearProfileName() override { calls.push_back("clear"); }
};

// A device whose texts hold blanks and the characters that would cut an address.
class OddDevice final : public Eng::PlatformServices {
public:
    // Unencoded, the "#" would start the address's fragment and drop the rest of the query, and
    // the "&" would split the model into two fields.
    std::string DeviceModel() const override { return "Pixel #&7 Pro"; }
    // The closing "x" marks where the value ends, so the test can see it run straight into
    // "timestamp=".
    std::string OSName() const override { return "Android OS 10 / API-29 #x"; }
};

// A known key lets the tests compute the digest themselves and search the log for it.
constexpr const char* KEY = "0123456789abcdef0123456789abcdef";

// The attribution settings are static members that outlive a test, so they are saved before and
// put back after. The address is left to each test that sends a report, since it depends on that
// test's own server.
class AnalyticsTest : public NetTestEnv {
protected:
    void SetUp() override {
        NetTestEnv::SetUp();
        // TearDown reads these by index, so the order of address, app id and key must stay the
        // same in both places.
        mSaved = {RequestAna::ADDRESS, RequestAna::APP_ID, RequestAna::SIGN_KEY};
        RequestAna::APP_ID = "qel app";
        RequestAna::SIGN_KEY = KEY;
    }
    void TearDown() override {
        RequestAna::ADDRESS = mSaved[0];
        RequestAna::APP_ID = mSaved[1];
        RequestAna::SIGN_KEY = mSaved[2];
        NetTestEnv::TearDown();
    }
    std::vector<std::string> mSaved;  // the build's attribution settings
};

// The recorder is held here as well as by Ana, so its calls can still be read after the service is
// removed. The first and last events fall outside its time and must leave no line.
TEST_F(AnalyticsTest, EventsAndProfileReachTheInstalledServiceOnly) {
    Ana::OnEvent(EventAna::EVENT_GOBACK_HOME);  // none installed: nothing happens
    auto service = std::make_shared<RecordingAnalytics>();
    Ana::SetService(service);
    Ana::OnEvent(EventAna::EVENT_READ_DURATION, {{EventAna::PROPERTY_ISBRANCH, "1"},
                                                 {EventAna::PROPERTY_CHAPTERID, "101"},
                                                 {EventAna::PROPERTY_DURATION, 42}});
    // An ending number without a text, such as 7, gives an empty message; the property is still
    // sent, as "#msg=" with nothing behind it.
    Ana::OnEvent(EventAna::EVENT_ENDING,
                 {{EventAna::PROPERTY_CHAPTERID, "401"}, {EventAna::PROPERTY_MSG, EventAna::EndingMsg(7)}});
    Ana::SetProfileId("123456");
    Ana::SetProfileName("小林");
    Ana::ClearProfileName();
    Ana::SetService(nullptr);
    Ana::OnEvent(EventAna::EVENT_GOBACK_HOME);
    const std::vector<std::string> expected = {
        "event #readReadDuration #chapterid=101 #duration=42i #isbranch=1",
        "event #ending #chapterid=401 #msg=", "id 123456", "name 小林", "clear"};
    // Comparing the whole list also catches extra calls. It holds no "init" line, so installing a
    // service does not initialise it.
    EXPECT_EQ(service->calls, expected);
    EXPECT_EQ(EventAna::EndingMsg(1), "暂时结局");
    EXPECT_EQ(EventAna::EndingMsg(2), "支线结局");
    EXPECT_EQ(EventAna::EndingMsg(3), "大结局");
}

TEST_F(AnalyticsTest, AttributionReportIsEncodedAndSignedOverTheTextAsSent) {
    FaultServer server([](const Qel::Server::HttpServerRequest&) { return FaultServer::Json("ok"); });
    // The address ends in "?" because the parameters are appended to it directly.
    RequestAna::ADDRESS = server.BaseUrl() + "/report?";
    Eng::Platform::Set(std::make_shared<OddDevice>());
    auto bridge = std::make_shared<FixedBridge>();
    bridge->oaid = "oa id#1";
    Qel::MainContainer::Instance().RegisterInstance<Qel::IBridgeInfo>(bridge);

    RequestAna::RegisterOaid(RequestAna::ACTION_LOGIN, 123456);
    // The request runs while the app steps, so the test steps until the server has seen it. The
    // requests may only be indexed after that.
    ASSERT_TRUE(StepUntil([&] { return server.Count() == 1; }));
    const auto seen = server.Requests()[0];
    EXPECT_EQ(seen.method, "GET");
    ASSERT_EQ(seen.target.rfind("/report?", 0), 0u) << seen.target;
    const std::string text = seen.query;
    // This looks at the raw query, before decoding, where a blank or "#" would mean that a value
    // went out unencoded.
    EXPECT_EQ(text.find_first_of(" #"), std::string::npos) << text;

    // "os=" runs straight into "timestamp=", exactly as the service expects.
    EXPECT_TRUE(
        std::regex_search(text, std::regex("&os=Android%20OS%2010%20%2F%20API-29%20%23xtimestamp=[0-9]+&")))
        << text;
    const auto fields = Qel::Server::FormCodec::Parse(text);
    // Eight fields, not nine: with no "&" before it, the timestamp is part of the "os" value. That
    // is why field 5 is not compared below; its text changes with the clock.
    ASSERT_EQ(fields.size(), 8u) << text;
    const std::vector<std::string> names = {"action", "appid", "idfa",   "model",
                                            "oaid",   "os",    "userid", "sign"};
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(fields[i].first, names[i]);
    EXPECT_EQ(fields[0].second, "login");
    EXPECT_EQ(fields[1].second, "qel app");
    // The bridge's one identifier is sent twice, as "idfa" here and as "oaid" in field 4.
    EXPECT_EQ(fields[2].second, "oa id#1");
    EXPECT_EQ(fields[3].second, "Pixel #&7 Pro");
    EXPECT_EQ(fields[4].second, "oa id#1");
    EXPECT_EQ(fields[6].second, "123456");

    // The digest covers the text as it went out, followed by the key.
    const auto signAt = text.find("sign=");
    // Must stop the test here: adding 5 to npos would wrap round to 4 and compare a meaningless
    // piece of the text.
    ASSERT_NE(signAt, std::string::npos);
    // The signed part keeps its last "&", since it runs right up to "sign="; the 5 skips the
    // letters of "sign=" itself. Signing the decoded values instead would give another digest.
    EXPECT_EQ(text.substr(signAt + 5), AesEncryptUtil::Md5Sum(text.substr(0, signAt) + KEY));
    // The key goes into the digest only and must never show up in the log.
    EXPECT_FALSE(LoggedAnywhere(KEY));
}

// Each variant changes exactly one of the seven arguments. The timestamp is passed in as well, so
// the texts and digests do not depend on the clock.
TEST_F(AnalyticsTest, SignatureChangesWithEveryParameter) {
    const std::string base = RequestAna::BuildParams("reg", 1, "o", "o", "m", "os", 1000);
    const std::vector<std::string> changed = {
        RequestAna::BuildParams("login", 1, "o", "o", "m", "os", 1000),
        RequestAna::BuildParams("reg", 2, "o", "o", "m", "os", 1000),
        RequestAna::BuildParams("reg", 1, "p", "o", "m", "os", 1000),
        RequestAna::BuildParams("reg", 1, "o", "p", "m", "os", 1000),
        RequestAna::BuildParams("reg", 1, "o", "o", "n", "os", 1000),
        RequestAna::BuildParams("reg", 1, "o", "o", "m", "ios", 1000),
        RequestAna::BuildParams("reg", 1, "o", "o", "m", "os", 1001),
    };
    // Only the signatures are compared: the full texts differ anyway through the changed parameter
    // and would prove nothing about the digest.
    auto sign = [](const std::string& t) { return t.substr(t.find("sign=")); };
    for (const auto& c : changed) EXPECT_NE(sign(c), sign(base)) << c;
    // Pins the exact text before the signature. The app id comes from the fixture's setting, with
    // its blank as "%20", and "os=os" is followed by "timestamp=1000" without a separator.
    EXPECT_EQ(base.substr(0, base.find("sign=")),
              "action=reg&appid=qel%20app&idfa=o&model=m&oaid=o&os=ostimestamp=1000&userid=1&");
}

TEST_F(AnalyticsTest, ReportWithoutAttributionServiceIsLoggedNotSent) {
    FaultServer server([](const Qel::Server::HttpServerRequest&) { return FaultServer::Json("ok"); });
    RequestAna::ADDRESS = "";
    RequestAna::RegisterOaid(RequestAna::ACTION_REG, 99);
    // Some frames pass first, so that anything the report might have queued gets its turn before
    // the check for pending requests.
    mApp->Step(10);
    EXPECT_EQ(Eng::HttpClient::Instance().Pending(), 0);
    EXPECT_TRUE(LoggedAnywhere("report not sent"));
    EXPECT_TRUE(LoggedAnywhere("开始统计注册的情况"));
    EXPECT_FALSE(LoggedAnywhere(KEY));
}

// The failure arrives while the app steps, so the test waits for its log line. The second line
// must carry both the status and the server's body, here 503 and "down".
TEST_F(AnalyticsTest, FailedReportIsOnlyLogged) {
    FaultServer server([](const Qel::Server::HttpServerRequest&) { return FaultServer::Json("down", 503); });
    RequestAna::ADDRESS = server.BaseUrl() + "/report?";
    RequestAna::RegisterOaid(RequestAna::ACTION_LOGIN, 5);
    ASSERT_TRUE(StepUntil([&] { return LoggedAnywhere("onError异常："); }));
    EXPECT_TRUE(LoggedAnywhere("请求错误DoOnError返回:\nHTTP 503 down"));
}

}  // namespace
}  // namespace QelTest
