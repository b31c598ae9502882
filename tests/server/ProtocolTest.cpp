// The command protocol: every /api/v1 answer is HTTP 200 with the envelope, and malformed,
// oversized, unknown or unauthenticated requests get a failure envelope with a clear message.
#include <algorithm>

#include "ServerTestSupport.h"
#include "server/api/ApiServer.h"

namespace QelTest {
namespace {

// Sends commands to /api/v1 and checks the code and msg of the envelope that comes back: 1 for
// success, 2 where the session is missing or wrong, 0 for other refusals whose code is pinned. Raw
// sends a query and body exactly as given, while Call takes a command, its fields and a player.
// ApiDispatchTest stands apart: it asks ApiServer directly, without the server fixture, whether a
// request needs a worker.
class ProtocolTest : public ServerTest {};
QEL_SERVER_BACKENDS(ProtocolTest);

// Expects status 200 even for a refusal, since the failure shows only in the envelope. The URL is
// passed whole so that a test can leave out, repeat or escape parameters.
Json Raw(const std::string& url, const std::string& body, const std::vector<std::string>& headers = {},
         const std::string& method = "POST") {
    auto r = HttpCall(method, url, body, headers);
    EXPECT_EQ(r.status, 200) << url;
    return r.Envelope();
}

TEST(ApiDispatchTest, OnlyAnswersFromMemoryStayOnTheNetworkThread) {
    // The decision reads the query as dispatch does, decoded names included.
    const std::string store = CommonQuery(2130, 5);
    // A request refused on its query or method needs no worker, even when it names 2130. In the
    // fifth case substr(3) drops the plain cmd from store and c%6Dd puts it back with an escaped
    // m, so the command is still 2130.
    struct Case {
        std::string method;
        std::string query;
        bool worker;
    } cases[] = {
        {"POST", CommonQuery(1000, 0), false},
        {"POST", CommonQuery(1010, 0), false},
        {"POST", store, true},
        {"POST", CommonQuery(1101, 0), true},
        {"POST", "c%6Dd" + store.substr(3), true},
        {"POST", "c%6Dd=2130&" + CommonQuery(1000, 0), false},  // refused: cmd twice
        {"POST", CommonQuery(9999, 0), false},                  // refused: unknown
        {"POST", "uid=5", false},                               // refused: no cmd
        {"GET", store, false},                                  // refused: not POST
    };
    for (const auto& c : cases) {
        Qel::Server::HttpServerRequest req;
        req.method = c.method;
        req.path = "/api/v1";
        req.query = c.query;
        EXPECT_EQ(Qel::Server::ApiServer::NeedsWorker(req), c.worker) << c.method << " " << c.query;
    }
}

TEST_P(ProtocolTest, MalformedRequestsGetFailureEnvelopes) {
    // msgPart ties each refusal to its cause, so a case cannot pass by failing for another reason.
    // The second case cuts the query at &deb to drop that parameter, and %FF is a byte that cannot
    // occur in UTF-8.
    struct Case {
        std::string query;
        std::string body;
        std::string method;
        std::string msgPart;
    } cases[] = {
        {CommonQuery(9999, 0), "", "POST", "unknown command 9999"},
        {CommonQuery(1000, 0).substr(0, CommonQuery(1000, 0).find("&deb")), "", "POST",
         "missing query parameter deb"},
        {"cmd=abc&uid=&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=&vc=1&time=0&demo=0&deb=0", "", "POST",
         "cmd"},
        {"cmd=1000&uid=-4&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=&vc=1&time=0&demo=0&deb=0", "", "POST",
         "uid"},
        {CommonQuery(1000, 0), "resversion=1&hddversion=0", "POST", "missing field datversion"},
        {CommonQuery(1000, 0), "resversion=x&datversion=1&hddversion=0", "POST",
         "resversion must be an integer"},
        {CommonQuery(1000, 0), "resversion=1&datversion=1&hddversion=%FF", "POST", "UTF-8"},
        {CommonQuery(1000, 0), "", "GET", "POST"},
        // Names count decoded: this names cmd twice.
        {"c%6Dd=2130&" + CommonQuery(1000, 0), "", "POST", "query parameter cmd is given twice"},
        {CommonQuery(1000, 0) + "&uid=7", "", "POST", "query parameter uid is given twice"},
    };
    for (const auto& c : cases) {
        Json env = Raw(ApiUrl() + "?" + c.query, c.body, {}, c.method);
        EXPECT_NE(env["code"], 1) << c.query;
        EXPECT_NE(env["msg"].get<std::string>().find(c.msgPart), std::string::npos) << env.dump();
        EXPECT_TRUE(env.contains("data"));
    }
}

TEST_P(ProtocolTest, OversizedBodyGetsFailureEnvelope) {
    // The 11 characters of "resversion=" and 1048576 + 10 digits make 1048597 bytes, 21 over 1 MB
    // (1048576).
    std::string big = "resversion=" + std::string((1 << 20) + 10, '1');
    Json env = Raw(ApiUrl() + "?" + CommonQuery(1000, 0), big);
    EXPECT_EQ(env["code"], 0);
    EXPECT_NE(env["msg"].get<std::string>().find("1 MB"), std::string::npos);
    // The server goes on answering.
    EXPECT_EQ(HttpCall("GET", BaseUrl() + "/healthz").status, 200);
}

TEST_P(ProtocolTest, CommandsForAPlayerNeedItsSessionToken) {
    Player p = NewPlayer();
    // Supplies a token that is real but belongs to someone else, so checking only that a token
    // exists would not be enough.
    Player other = NewPlayer();
    ASSERT_GT(p.uid, 0);
    ASSERT_GE(p.token.size(), 32u);
    Player noToken{p.uid, "", p.name};
    Player wrongToken{p.uid, other.token, p.name};
    Player bogus{p.uid, std::string(64, 'a'), p.name};
    for (const Player* who : {&noToken, &wrongToken, &bogus}) {
        Json env = Call(2000, {}, who);
        EXPECT_EQ(env["code"], 2) << env.dump();
        EXPECT_EQ(env["msg"], "登录已失效，请重新登录");
        EXPECT_TRUE(env["data"].is_null());
    }
    // Every command that acts for a player asks for the session before it reads a field.
    for (int cmd : {2000, 2010, 2025, 2100, 2115, 2130, 2160, 2165, 2205, 2230, 2240, 2245}) {
        Json anonymous = Raw(ApiUrl() + "?" + CommonQuery(cmd, 0), "");
        EXPECT_EQ(anonymous["code"], 2) << cmd << " " << anonymous.dump();
        EXPECT_EQ(Call(cmd, {}, &noToken)["code"], 2) << cmd;
    }
    // The refusals above must not have ended the real session.
    EXPECT_EQ(Call(2000, {}, &p)["code"], 1);
}

TEST_P(ProtocolTest, BadEncryptedFieldsAreRefused) {
    Player p = NewPlayer();
    Call(2100, {}, &p);
    // The values fail one step later each time: missing, not Base64, not decryptable, decrypted
    // but not a position. An empty value is reported as missing.
    struct Case {
        std::string value;
        std::string msgPart;
    } cases[] = {
        {"", "missing field storeinfo"},
        {"###not base64###", "not Base64"},
        {"QUJDREVGR0hJSktMTU5PUA==", "cannot be decrypted"},
        {EncryptData("not json"), "not a saved position"},
    };
    for (const auto& c : cases) {
        Json env = Call(2130, {{"storeinfo", c.value}}, &p);
        EXPECT_EQ(env["code"], 0) << c.value;
        EXPECT_NE(env["msg"].get<std::string>().find(c.msgPart), std::string::npos) << env.dump();
    }
    Json next = Call(2115, {{"data", "AAAA"}}, &p);
    EXPECT_EQ(next["code"], 0);
}

TEST_P(ProtocolTest, EncryptedFieldWithBlanksForPlusIsRead) {
    // A form encoder that leaves "+" unescaped turns it into a blank on the way.
    std::string pwd, sent;
    // sent starts empty, so the loop runs at least once; the counter changes the password until
    // its encrypted text holds a plus, without which the replacement below would change nothing.
    for (int i = 0; sent.find('+') == std::string::npos; ++i) {
        pwd = "secret-pass-" + std::to_string(i);
        sent = EncryptPassword(pwd);
    }
    std::string name = UniqueName();
    ASSERT_EQ(Call(1100, {{"username", name}, {"pwd", sent}})["code"], 1);
    // The account was made with the intact text, so the login succeeds only if the blanks are read
    // back as pluses.
    std::replace(sent.begin(), sent.end(), '+', ' ');
    Json login = Call(1101, {{"username", name}, {"pwd", sent}});
    EXPECT_EQ(login["code"], 1) << login.dump();
}

}  // namespace
}  // namespace QelTest
