// The HTTP service against small fault servers: the request's shape (query, form body,
// header), the retry rules, time-outs, answers that are not JSON or lack data, the
// in-flight table, owners that disappear, and a session the server no longer knows.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "NetTestEnv.h"
#include "engine/core/Time.h"
#include "engine/io/Http.h"
#include "engine/io/KeyValueStore.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneTree.h"
#include "engine/scene/UIRoot.h"
#include "server/http/FormCodec.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/MainContainer.h"
#include "src/core/MsgCenter.h"
#include "src/net/Api.h"

namespace QelTest {
namespace {

using Qel::Api;
using Qel::Server::FormCodec;
using Qel::Server::HttpServerRequest;
using Qel::Server::HttpServerResponse;

// The tests run a request through both ends: a local fault server supplies the answer, the
// fixture's service sends the message, and app frames are stepped until an Outcome records success
// or failure. Assertions then compare what the server received with what the callbacks, the
// captured log and the game state show. Two parameterised suites run one body over tables of
// answers, one with retries on and one without. Envelope pastes its arguments in unescaped, so
// data must already be JSON text and msg must not hold quotes: Envelope(1, "", "{}") gives
// {"code":1,"msg":"","data":{}}.
HttpServerResponse Envelope(int code, const std::string& msg, const std::string& data = "null") {
    return FaultServer::Json(R"({"code":)" + std::to_string(code) + R"(,"msg":")" + msg + R"(","data":)" +
                             data + "}");
}

// Counts the UIShowLogin messages.
class LoginWatcher final : public Qel::IMsgReceiver {
public:
    int shown = 0;  // UIShowLogin messages received
    void ProcessMsg(int eventId, Qel::MsgBase&) override {
        if (eventId == Qel::EventUI::UIShowLogin) ++shown;
    }
};

// Adds nothing to the fixture but a suite name. GoogleTest runs SetUpTestSuite once per suite, so
// these tests and the two parameterised suites below each get their own key-value store folder.
class HttpServiceTest : public NetTestEnv {};

TEST_F(HttpServiceTest, RequestWithoutFieldsIsPostWithCommonParametersOnly) {
    FaultServer server([](const HttpServerRequest&) { return Envelope(1, "", "{}"); });
    Api::ServerAddr = server.ApiUrl();
    Outcome out;
    // The callbacks hold a reference to out, so it must stay alive until the request has ended or
    // been cancelled.
    Recorded(Api::CMD_USER_DATA, out)->Send(*mService);
    ASSERT_TRUE(StepUntil([&] { return out.Done(); }));
    EXPECT_EQ(out.successes, 1);
    EXPECT_EQ(out.finishes, 1);

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "");
    // Twelve parameters in their order; no player, so "uid" is empty and "nid" follows it.
    std::regex query(
        "cmd=2000&uid=&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=0\\.1\\.0&vc=&time=[0-9]+&demo=0&deb=0");
    // regex_match must cover the whole string, so an extra, missing or reordered parameter fails
    // here; the time value is left open to any digits.
    EXPECT_TRUE(std::regex_match(seen[0].query, query)) << seen[0].query;
    // Header() returns an empty string for an absent header, so this holds whether the header is
    // missing or blank.
    EXPECT_EQ(seen[0].Header("Authorization"), "");

    // "QelVantro 0.1;" + 128 random bits in hex + eight semicolons; the same id on the next
    // run, because it is kept in the key-value store.
    const std::string ua = seen[0].Header("User-Agent");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(ua, m, std::regex("QelVantro 0\\.1;([0-9a-f]{32});;;;;;;;"))) << ua;
    EXPECT_EQ(Eng::KeyValueStore::Instance().GetString(Qel::NetworkService::DEVICE_ID_KEY), m[1].str());
    // A second service shares no members with mService, so an equal id shows that it was read back
    // from the store rather than made anew.
    EXPECT_EQ(Qel::NetworkService().DeviceId(), m[1].str());
}

TEST_F(HttpServiceTest, FieldsAndParametersArriveIntactWhateverTheyHold) {
    FaultServer server([](const HttpServerRequest&) { return Envelope(1, "", "{}"); });
    Api::ServerAddr = server.ApiUrl();
    auto bridge = std::make_shared<FixedBridge>();
    // Sent raw, this value would break the query: '#' starts a fragment and "&x=y" would add a
    // thirteenth parameter.
    bridge->subChannel = "steam #1&x=y";
    bridge->versionCode = "110";
    Qel::MainContainer::Instance().RegisterInstance<Qel::IBridgeInfo>(bridge);
    Api::LineID = 7;
    LogIn(4242, "0123abcd");

    Outcome out;
    auto msg = Recorded(Api::CommitOption, out);
    // The note mixes separators, a multi-byte character and a bare percent sign; the empty field
    // must still arrive as a key with an empty value.
    msg->AddBussionInfo("chapterid", 101).AddBussionInfo("note", "a b&c=d#中%").AddBussionInfo("empty", "");
    msg->Send(*mService);
    ASSERT_TRUE(StepUntil([&] { return out.Done(); }));

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    // Comparing decoded pairs leaves the sender free in how it escapes a character, while the
    // order and number of fields are still checked.
    const auto body = FormCodec::Parse(seen[0].body);
    const Qel::Server::FormFields expected = {{"chapterid", "101"}, {"note", "a b&c=d#中%"}, {"empty", ""}};
    EXPECT_EQ(body, expected);
    const auto query = FormCodec::Parse(seen[0].query);
    // Stops the test before the fixed indexes below could run past the end. They follow the order
    // in the first test's pattern: cmd is 0, uid 1, lineid 3, sc 6, vc 8.
    ASSERT_EQ(query.size(), 12u);
    EXPECT_EQ(query[1], (std::pair<std::string, std::string>{"uid", "4242"}));
    EXPECT_EQ(query[3], (std::pair<std::string, std::string>{"lineid", "7"}));
    EXPECT_EQ(query[6], (std::pair<std::string, std::string>{"sc", "steam #1&x=y"}));
    EXPECT_EQ(query[8], (std::pair<std::string, std::string>{"vc", "110"}));
    EXPECT_EQ(seen[0].Header("Authorization"), "Bearer 0123abcd");
}

// The server answers properly but with an error code each time, so the retries here are driven by
// the envelope and not by the transport.
TEST_F(HttpServiceTest, PersistentServerErrorIsRetriedThenReachesCallerOnce) {
    FaultServer server([](const HttpServerRequest&) { return Envelope(Api::CODE_STORAGE_BUSY, "稍后再试"); });
    Api::ServerAddr = server.ApiUrl();
    Outcome out;
    auto msg = Recorded(Api::CMD_UNLOCK_ROLE, out);
    msg->SetAutoRetry(Api::AUTO_RETRY);
    msg->Send(*mService);

    // Frame by frame, noting the real time at which each attempt was answered.
    std::vector<double> answered;
    // Stepping single frames keeps each time stamp within one frame of the arrival it belongs to;
    // StepUntil would hide the moments in between.
    for (int i = 0; i < 600 && !out.Done(); ++i) {
        mApp->Step(1);
        // Count() rises when the handler records a request. The loop adds one stamp for each new
        // request, so the two counts agree even if several arrive within a frame.
        while (static_cast<int>(answered.size()) < server.Count())
            answered.push_back(Eng::Time::realTimeAsDouble());
    }
    ASSERT_TRUE(out.Done());
    // Gives a fourth attempt time to show up, so that the count of three below means the retries
    // have ended.
    mApp->Step(30);
    EXPECT_EQ(server.Count(), 3);
    ASSERT_EQ(answered.size(), 3u);
    for (size_t i = 1; i < answered.size(); ++i) {
        // The retry delay is 0.1 seconds: the lower bound allows for floating-point rounding, the
        // upper one leaves 0.05 seconds for the transfer and for frame granularity.
        EXPECT_GE(answered[i] - answered[i - 1], 0.1 - 1e-6);
        EXPECT_LE(answered[i] - answered[i - 1], 0.15);
    }
    // The two earlier errors stay inside the retry logic; the caller sees one failure and one
    // finish for three attempts.
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.successes, 0);
    EXPECT_EQ(out.finishes, 1);
    EXPECT_EQ(out.code, Api::CODE_STORAGE_BUSY);
    EXPECT_EQ(out.msg, "稍后再试");
    EXPECT_EQ(CountLogged("返回数据出现错误：稍后再试，手动调用onError进行重试，次数：2"), 1);
    EXPECT_EQ(CountLogged("返回数据出现错误：稍后再试，手动调用onError进行重试，次数：3"), 1);
    // Three attempts have two waits between them, so the delay line is expected twice.
    EXPECT_EQ(CountLogged("OnErrorRetry出现错误了，0.1秒后开始重试:手动抛出错误：稍后再试"), 2);
}

TEST_F(HttpServiceTest, UnreachableServerIsTriedThreeTimesThenFailsWithTheTransportError) {
    std::string deadUrl;
    {
        // Starting a server and destroying it at the end of the block yields a well-formed address
        // on which this test no longer listens. The address is read while the server is still
        // running.
        FaultServer gone([](const HttpServerRequest&) { return Envelope(1, ""); });
        deadUrl = gone.ApiUrl();
    }
    Api::ServerAddr = deadUrl;
    Outcome out;
    auto msg = Recorded(Api::CheckUpdate, out, true);
    msg->SetAutoRetry(Api::AUTO_RETRY);
    msg->Send(*mService);
    ASSERT_TRUE(StepUntil([&] { return out.Done(); }));
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.finishes, 1);
    // Outcome starts with code -1, so 0 shows that the failure callback ran and reported an error
    // without a server code.
    EXPECT_EQ(out.code, 0);
    EXPECT_FALSE(out.msg.empty());
    // Each attempt's error is the transport's, which says how long that attempt took
    // ("Failed to connect to ... after 3 ms"): on a loaded machine the earlier attempts'
    // times differ from the last one's.
    const std::regex took(" after [0-9]+ ms");
    const std::string error = std::regex_replace(out.msg, took, " after N ms");
    // The comparison uses the end of the line, so whatever the log puts in front does not matter.
    // Two matches are expected because the third failure is not followed by a wait.
    EXPECT_EQ(CountLoggedMatching([&](const std::string& line) {
                  return std::regex_replace(line, took, " after N ms")
                      .ends_with("OnErrorRetry出现错误了，0.1秒后开始重试:" + error);
              }),
              2);
    // Here out.msg is used with its real duration, since this line and the next report the same
    // last attempt that the caller was told about.
    EXPECT_EQ(CountLogged("请求错误DoOnError返回:\n" + out.msg), 1);
    EXPECT_EQ(CountLogged("onError异常：" + out.msg), 1);
}

// Answers that end the request at the first attempt even with retries on.
struct EndsAtOnce {
    const char* name;           // case name
    HttpServerResponse answer;  // the server's answer
    int code;                   // failure code the caller gets
    const char* msgPart;        // text in the failure message
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const EndsAtOnce& c, std::ostream* os) {
    *os << c.name;
}

// NetTestEnv already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class EndsAtOnceTest : public NetTestEnv, public ::testing::WithParamInterface<EndsAtOnce> {};

TEST_P(EndsAtOnceTest, OneAttemptOneFailure) {
    const auto& c = GetParam();
    // Capturing c by reference is fine because GoogleTest keeps the parameter alive for the whole
    // test.
    FaultServer server([&](const HttpServerRequest&) { return c.answer; });
    Api::ServerAddr = server.ApiUrl();
    Outcome out;
    auto msg = Recorded(Api::OtherLogin, out, true);
    msg->SetAutoRetry(Api::AUTO_RETRY);
    msg->Send(*mService);
    ASSERT_TRUE(StepUntil([&] { return out.Done(); }));
    mApp->Step(30);  // room for retries that must not come
    EXPECT_EQ(server.Count(), 1);
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.successes, 0);
    EXPECT_EQ(out.code, c.code);
    // An empty msgPart is found at position 0 of any text, so the two broken-JSON cases leave the
    // wording of the parser's message open.
    EXPECT_NE(out.msg.find(c.msgPart), std::string::npos) << out.msg;
    EXPECT_EQ(CountLogged("OnErrorRetry"), 0);
}

// The throttled case keeps the code from its envelope, while the two unreadable bodies give code 0
// because no envelope could be parsed. The last argument makes the case name part of the test
// name, so names must be letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, EndsAtOnceTest,
    ::testing::Values(EndsAtOnce{"Throttled", Envelope(Api::CODE_THROTTLED, "尝试次数过多，请稍后再试"),
                                 Api::CODE_THROTTLED, "尝试次数过多"},
                      EndsAtOnce{"NotJson", FaultServer::Json("<html>gateway</html>"), 0, ""},
                      EndsAtOnce{"TruncatedJson", FaultServer::Json(R"({"code":1,"msg":"ok","da)"), 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers of single-attempt requests and what the caller gets.
struct SingleAnswer {
    const char* name;           // case name
    HttpServerResponse answer;  // the server's answer
    bool dataNotNull;           // the success dispatcher requires data
    int successes;              // success actions expected
    int code;                   // failure code expected (when no success)
    const char* msg;            // failure message expected (exact)
};

void PrintTo(const SingleAnswer& c, std::ostream* os) {
    *os << c.name;
}

class SingleAnswerTest : public NetTestEnv, public ::testing::WithParamInterface<SingleAnswer> {};

// No automatic retry is set, so one attempt is expected even for the failing answers.
TEST_P(SingleAnswerTest, DispatchesAsTheEnvelopeSays) {
    const auto& c = GetParam();
    FaultServer server([&](const HttpServerRequest&) { return c.answer; });
    Api::ServerAddr = server.ApiUrl();
    Outcome out;
    Recorded(Api::CMD_NOVELINFO, out, c.dataNotNull)->Send(*mService);
    ASSERT_TRUE(StepUntil([&] { return out.Done(); }));
    EXPECT_EQ(server.Count(), 1);
    EXPECT_EQ(out.successes, c.successes);
    EXPECT_EQ(out.finishes, 1);
    // On success the failure callback never runs and out.code stays -1, so the table's code and
    // msg are compared for failing cases only.
    if (c.successes == 0) {
        EXPECT_EQ(out.code, c.code);
        EXPECT_EQ(out.msg, c.msg);
    }
}

// The first two rows differ in dataNotNull: with code 1 and null data, a dispatcher that requires
// data fails with the envelope's own code and message, and one that does not succeeds. An empty
// body or an HTTP error status gives code 0 and a text made by the client side, for example status
// 502 with its body appended.
INSTANTIATE_TEST_SUITE_P(
    Answers, SingleAnswerTest,
    ::testing::Values(SingleAnswer{"NullDataRequired", Envelope(1, "没有数据"), true, 0, 1, "没有数据"},
                      SingleAnswer{"NullDataAllowed", Envelope(1, "", "null"), false, 1, 0, ""},
                      SingleAnswer{"EmptyAnswer", FaultServer::Json(""), false, 0, 0, "response is empty"},
                      SingleAnswer{"ErrorStatusWithBody", FaultServer::Json("bad gateway", 502), false, 0, 0,
                                   "HTTP 502 bad gateway"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpServiceTest, SlowServerTimesOutAsATransportFailure) {
    FaultServer server([](const HttpServerRequest&) {
        // The answer takes 1.5 seconds against a cap of 0.3, so the client gives up long before it
        // is ready.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Envelope(1, "", "{}");
    });
    Api::ServerAddr = server.ApiUrl();
    // The HTTP client is shared by the whole process; TearDown sets the cap back to 0 for the
    // tests that follow.
    Eng::HttpClient::Instance().SetTimeoutCap(0.3);
    Outcome out;
    Recorded(Api::StartRead, out)->Send(*mService);
    ASSERT_TRUE(StepUntil([&] { return out.Done(); }));
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.code, 0);
    EXPECT_FALSE(out.msg.empty());
    EXPECT_EQ(CountLogged("请求错误DoOnError返回:\n" + out.msg), 1);
}

TEST_F(HttpServiceTest, BoundRequestOfDestroyedOwnerCallsNothing) {
    FaultServer server([](const HttpServerRequest&) { return Envelope(1, "", "{}"); });
    Api::ServerAddr = server.ApiUrl();
    Eng::Node* node = mApp->Root().RootNode()->CreateChild("Owner");
    auto* owner = node->AddComponent<Eng::Component>();
    Outcome ok, failed;
    auto good = Recorded(Api::CMD_USER_DATA, ok);
    // Both requests are bound to the same component, so destroying its node has to silence the two
    // of them.
    good->BindMono(owner);
    auto bad = Recorded(Api::CMD_NOVELINFO, failed);
    bad->BindMono(owner);
    Api::ServerAddr = server.ApiUrl();
    good->Send(*mService);
    bad->Send(*mService);
    mApp->Step(1);  // both transfers start
    node->Destroy();
    mApp->Step(30);
    // Both requests did reach the server, so the missing callbacks come from the destroyed owner
    // and not from requests that were never sent.
    EXPECT_EQ(server.Count(), 2);
    EXPECT_EQ(ok.successes + ok.failures + ok.finishes, 0);
    EXPECT_EQ(failed.successes + failed.failures + failed.finishes, 0);
}

TEST_F(HttpServiceTest, SameCommandOfSameOwnerWaitsOnceAndCancelledOnesLeaveTheTable) {
    FaultServer server([](const HttpServerRequest&) { return Envelope(1, "", "{}"); });
    Api::ServerAddr = server.ApiUrl();
    Outcome first, second;
    auto a = Recorded(Api::StartRead, first);
    auto b = Recorded(Api::StartRead, second);
    // The requests share both command and key, which is what makes the second a duplicate of the
    // first.
    a->ReqKey = b->ReqKey = "UIHomePanel";
    a->Send(*mService);
    b->Send(*mService);  // dropped: the first has not started yet
    EXPECT_EQ(mService->InFlightCount("UIHomePanel"), 1);
    ASSERT_TRUE(StepUntil([&] { return first.Done(); }));
    // Ten more frames give the dropped request a chance to appear at the server if it had merely
    // been queued.
    mApp->Step(10);
    EXPECT_EQ(server.Count(), 1);
    EXPECT_EQ(second.successes + second.failures + second.finishes, 0);

    // Cancelled before it started: it never reaches the server, and the next request for
    // the same command is not held back by it.
    Outcome cancelled, later;
    auto c = Recorded(Api::StartRead, cancelled);
    c->ReqKey = "UIHomePanel";
    c->Send(*mService);
    // No frame has run since Send, so the request is cancelled while it is still waiting to start.
    mService->CancelAllRequest("UIHomePanel");
    mApp->Step(10);
    EXPECT_EQ(server.Count(), 1);
    EXPECT_EQ(cancelled.successes + cancelled.failures + cancelled.finishes, 0);
    auto d = Recorded(Api::StartRead, later);
    d->ReqKey = "UIHomePanel";
    d->Send(*mService);
    ASSERT_TRUE(StepUntil([&] { return later.Done(); }));
    // One request came from a and one from d; b and c added nothing.
    EXPECT_EQ(server.Count(), 2);

    auto e = Recorded(Api::StartRead, later);
    e->ReqKey = "UIHomePanel";
    e->Send(*mService);
    mService->Clear("UIHomePanel");
    // Clear must empty the table entry at once, before another frame runs.
    EXPECT_EQ(mService->InFlightCount("UIHomePanel"), 0);
    mApp->Step(10);
    EXPECT_EQ(server.Count(), 2);
}

TEST_F(HttpServiceTest, SessionUnknownToServerLogsThePlayerOutAndAsksForLogin) {
    FaultServer server(
        [](const HttpServerRequest&) { return Envelope(Api::CODE_LOGIN_AGAIN, "登录已失效，请重新登录"); });
    Api::ServerAddr = server.ApiUrl();
    LoginWatcher watcher;
    Qel::MsgCenter::Instance().RegisterMsg(&watcher, Qel::EventUI::UIShowLogin);
    // A long, distinctive token makes the log search at the end meaningful: a match could hardly
    // come from other text.
    const std::string token = "f00dfeedf00dfeedf00dfeedf00dfeed";
    LogIn(77, token);
    Outcome out;
    auto msg = Recorded(Api::CMD_USER_DATA, out, true);
    msg->SetAutoRetry(Api::AUTO_RETRY);
    msg->Send(*mService);
    ASSERT_TRUE(StepUntil([&] { return out.Done(); }));
    // This refusal goes through the same retries as other error codes, so the logout is checked
    // after three attempts.
    EXPECT_EQ(server.Count(), 3);
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.code, Api::CODE_LOGIN_AGAIN);
    EXPECT_EQ(out.msg, "登录已失效，请重新登录");
    EXPECT_EQ(Qel::GlobalGameData::TempData()->UserInfo, nullptr);
    // Three refusals must lead to one login prompt.
    EXPECT_EQ(watcher.shown, 1);
    // Each attempt still carried the token, so the player was not logged out before the last one
    // had been sent.
    for (const auto& r : server.Requests()) EXPECT_EQ(r.Header("Authorization"), "Bearer " + token);
    EXPECT_FALSE(LoggedAnywhere(token));
    // The message centre was given a pointer to a local object, so it is removed before the
    // watcher goes out of scope.
    Qel::MsgCenter::Instance().UnRegisterAll(&watcher);
}

TEST_F(HttpServiceTest, RefusalOfAnOlderSessionKeepsTheNewerLogin) {
    FaultServer server([](const HttpServerRequest&) {
        // The delay holds the answer back long enough for the second login to happen while the
        // first request is still under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return Envelope(Api::CODE_LOGIN_AGAIN, "登录已失效，请重新登录");
    });
    Api::ServerAddr = server.ApiUrl();
    LoginWatcher watcher;
    Qel::MsgCenter::Instance().RegisterMsg(&watcher, Qel::EventUI::UIShowLogin);
    LogIn(77, "old-session");
    Outcome out;
    Recorded(Api::CMD_USER_DATA, out, true)->Send(*mService);
    mApp->Step(1);  // sent with the old session
    // The uid stays 77, so the token alone tells the two sessions apart.
    LogIn(77, "new-session");
    ASSERT_TRUE(StepUntil([&] { return out.Done(); }));
    // The caller still learns of the refusal; what must not happen is the logout and the login
    // prompt.
    EXPECT_EQ(out.code, Api::CODE_LOGIN_AGAIN);
    // Ends the test here if the player was logged out, since the next line dereferences the
    // pointer.
    ASSERT_NE(Qel::GlobalGameData::TempData()->UserInfo, nullptr);
    EXPECT_EQ(Qel::GlobalGameData::TempData()->UserInfo->token, "new-session");
    EXPECT_EQ(watcher.shown, 0);
    Qel::MsgCenter::Instance().UnRegisterAll(&watcher);
}

}  // namespace
}  // namespace QelTest
