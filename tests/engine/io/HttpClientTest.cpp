// HttpClient against the real local test server and real files: methods, bodies,
// headers, ranges, progress, streaming, time-outs, failures, cancel and file:// reads.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "engine/io/Http.h"
#include "tests/engine/io/TempDir.h"
#include "tests/engine/io/TestHttpServer.h"

namespace Eng {
namespace {

using Test::TempDir;
using Test::TestHttpServer;

// Sends one request and runs the client until its completion is delivered.
HttpResponse Fetch(HttpClient& client, HttpRequest request) {
    // The callback below refers to this local variable. That holds because the completion is
    // delivered by the Poll call before Fetch returns.
    std::optional<HttpResponse> result;
    // The caller's own callback is taken out first, since the next statement overwrites the field.
    // It is then called from the wrapper, after the response has been copied.
    auto user = std::move(request.onDone);
    request.onDone = [&](HttpResponse& r) {
        result = r;
        if (user) user(r);
    };
    client.Send(std::move(request));
    // WaitIdle only finishes the transfer, within 20 seconds at most. The completion callback runs
    // in Poll, so without that call `result` would stay empty.
    EXPECT_TRUE(client.WaitIdle(20));
    client.Poll();
    EXPECT_TRUE(result.has_value());
    // If nothing was delivered, the expectation above has already failed the test, and an empty
    // response lets the caller's checks go on without reading an empty optional.
    return result.value_or(HttpResponse{});
}

// Makes repeatable lower-case text in which misplaced blocks show. The i * 7 part alone repeats
// every 26 bytes; i / 251 shifts the letters by one more every 251 bytes. Index 1 gives 7, 'h';
// index 251 gives (1757 + 1) % 26 = 16, 'q', where the plain cycle would give 'p'.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Gives each test its own server and client. Members are destroyed in reverse order, so the client
// goes first and its open transfers never outlive the server they talk to.
class HttpClientTest : public ::testing::Test {
protected:
    TestHttpServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, GetAndHeadReturnStatusHeadersAndBody) {
    server.SetContent("/hello", "hello world");
    HttpResponse get = Fetch(client, {.url = server.Url("/hello")});
    EXPECT_TRUE(get.ok()) << get.ErrorText();
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, "hello world");
    EXPECT_EQ(get.Header("accept-ranges"), "bytes");
    EXPECT_EQ(get.Header("Content-Length"), "11");
    EXPECT_EQ(get.url, server.Url("/hello"));

    HttpResponse head = Fetch(client, {.method = "HEAD", .url = server.Url("/hello")});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(server.Requests().back().method, "HEAD");
}

TEST_F(HttpClientTest, PostSendsFormBodyAndHeadersInOrder) {
    std::string form = "cmd=2000&name=%E4%B8%AD&data=a%2Bb%3D";
    HttpResponse r =
        Fetch(client, {.method = "POST",
                       .url = server.Url("/echo?cmd=2000&uid="),
                       .headers = {{"User-Agent", "QelVantro 0.1;dev;;;;;;;;"}, {"X-Extra", "1"}},
                       .body = form});
    ASSERT_TRUE(r.ok()) << r.ErrorText();
    EXPECT_EQ(r.body, form);
    EXPECT_EQ(r.Header("X-Method"), "POST");
    auto seen = server.Requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/echo?cmd=2000&uid=");
    EXPECT_EQ(seen.body, form);
    // The request did not set this header, so the client has to supply it for a POST body.
    EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.Header("User-Agent"), "QelVantro 0.1;dev;;;;;;;;");
    EXPECT_EQ(seen.Header("X-Extra"), "1");
    // A missing header reads as an empty string. An "Expect: 100-continue" would make the sender
    // hold back the body until the server agrees, which costs a round trip or a wait.
    EXPECT_EQ(seen.Header("Expect"), "");

    // A POST without fields still is a POST, with an empty body.
    HttpResponse empty = Fetch(client, {.method = "POST", .url = server.Url("/echo")});
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(server.Requests().back().method, "POST");
    EXPECT_EQ(server.Requests().back().Header("Content-Length"), "0");
}

TEST_F(HttpClientTest, RangedGetsAskForAndReturnThePart) {
    std::string content = Pattern(1000);
    server.SetContent("/file.zip", content);
    struct Case {
        int64_t from, to;      // range asked for
        const char* header;    // Range header the server must see
        std::string expected;  // body expected back
    };
    // Both ends of a range are inclusive, so 10 to 19 is ten bytes, and rangeTo = -1 leaves the
    // end open. Offset 999 is the last byte of the 1000, the smallest part that can still be
    // served.
    for (const Case& c : {Case{400, -1, "bytes=400-", content.substr(400)},
                          Case{10, 19, "bytes=10-19", content.substr(10, 10)},
                          Case{999, -1, "bytes=999-", content.substr(999)}}) {
        HttpResponse r =
            Fetch(client, {.url = server.Url("/file.zip"), .rangeFrom = c.from, .rangeTo = c.to});
        EXPECT_EQ(r.status, 206) << c.header;
        EXPECT_EQ(r.body, c.expected) << c.header;
        EXPECT_EQ(server.Requests().back().Header("Range"), c.header);
    }
    // Offset 1000 is the first one past the end. The server does answer, so there is a status, but
    // the response does not count as ok.
    HttpResponse beyond = Fetch(client, {.url = server.Url("/file.zip"), .rangeFrom = 1000});
    EXPECT_EQ(beyond.status, 416);
    EXPECT_FALSE(beyond.ok());
}

TEST_F(HttpClientTest, StreamedBodyAndProgressArriveBeforeCompletion) {
    std::string content = Pattern(3 << 20);
    server.SetContent("/big", content);
    std::string streamed;
    std::vector<std::pair<int64_t, int64_t>> progress;
    bool done = false;
    bool dataAfterDone = false;
    HttpRequest req{.url = server.Url("/big")};
    req.onData = [&](std::string_view chunk) {
        dataAfterDone |= done;
        streamed.append(chunk);
    };
    req.onProgress = [&](int64_t received, int64_t total) { progress.emplace_back(received, total); };
    HttpResponse r = Fetch(client, std::move(req));
    done = true;
    ASSERT_TRUE(r.ok()) << r.ErrorText();
    EXPECT_TRUE(r.body.empty()) << "a streamed body is not kept";
    EXPECT_FALSE(dataAfterDone);
    EXPECT_EQ(streamed, content);
    ASSERT_FALSE(progress.empty());
    // The last report must cover the full 3 << 20 = 3145728 bytes, both as received and as total.
    EXPECT_EQ(progress.back().first, static_cast<int64_t>(content.size()));
    EXPECT_EQ(progress.back().second, static_cast<int64_t>(content.size()));
    // Strictly less: a report that repeats the previous byte count would fail here too.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LT(progress[i - 1].first, progress[i].first);
}

TEST_F(HttpClientTest, StreamingAcrossFramesDeliversBytesAsTheyArrive) {
    // The first bytes of an answer that the server holds back reach onData before the
    // transfer ends.
    std::string streamed;
    HttpRequest req{.url = server.Url("/held")};
    req.onData = [&](std::string_view chunk) { streamed.append(chunk); };
    bool finished = false;
    req.onDone = [&](const HttpResponse& r) { finished = r.ok(); };
    client.Send(std::move(req));
    // WaitAny moves the transfer and Poll hands over what arrived, so both are needed in each
    // round. The loop stops at the first bytes, or after 1000 waits of at most 0.01 seconds, about
    // ten seconds.
    for (int i = 0; i < 1000 && streamed.empty(); ++i) {
        client.WaitAny(0.01);
        client.Poll();
    }
    EXPECT_EQ(streamed, "0123456789");
    EXPECT_FALSE(finished);
    // The rest of the answer is let go only after the checks above, which proves that the first
    // ten bytes did not wait for the end of the transfer.
    server.ReleaseHeld();
    client.WaitIdle(10);
    client.Poll();
    EXPECT_TRUE(finished);
    EXPECT_EQ(streamed, "0123456789abcdefghij");
}

TEST_F(HttpClientTest, TimeOutsFailTheTransfer) {
    struct Case {
        const char* name;     // what the case shows
        HttpRequest request;  // the request sent
        double cap;           // client time-out cap (0 = none)
    };
    std::vector<Case> cases;
    // The server answers after 3 seconds, ten times the 0.3 allowed. In the next case the request
    // itself would allow 15 seconds, so only the client's cap of 0.3 can end it early.
    cases.push_back({"request time-out", {.url = server.Url("/slow?ms=3000"), .timeoutSeconds = 0.3}, 0});
    cases.push_back({"capped time-out", {.url = server.Url("/slow?ms=3000"), .timeoutSeconds = 15}, 0.3});
    cases.push_back(
        {"stalled body", {.url = server.Url("/stall?ms=8000"), .timeoutSeconds = 0, .stallSeconds = 1}, 0});
    for (auto& c : cases) {
        // The cap is a setting of the client and outlasts a request, so each case sets its own,
        // and it goes back to 0 after the loop.
        client.SetTimeoutCap(c.cap);
        HttpResponse r = Fetch(client, std::move(c.request));
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error.find("timed out"), std::string::npos) << c.name << ": " << r.error;
    }
    client.SetTimeoutCap(0);
    // A slow but timely answer still succeeds on the same client, so earlier time-outs leave it
    // usable.
    EXPECT_TRUE(Fetch(client, {.url = server.Url("/slow?ms=50")}).ok());
}

TEST_F(HttpClientTest, TransportFailuresReportErrorText) {
    // A port nobody listens on: bind one, then close it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system pick a free one; getsockname then reads back
    // which one it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

    struct Case {
        std::string url;     // address that cannot be fetched
        const char* expect;  // words of the error text
    };
    // The expected words lack their first letter so that they match with either a capital or a
    // small one, as in "Connect" and "connect".
    for (const Case& c : {Case{refusedUrl, "onnect"}, Case{server.Url("/truncated"), "bytes remaining"},
                          Case{"gopher://127.0.0.1/", "rotocol"}}) {
        HttpResponse r = Fetch(client, {.url = c.url});
        EXPECT_FALSE(r.ok()) << c.url;
        // Status 0 means no answer was received, which is true of the refused connection and the
        // unsupported scheme. The truncated answer broke off after its status line, so its status
        // is set although the transfer failed. The rfind call with position 0 tests for a prefix.
        EXPECT_EQ(r.status == 0, c.url == refusedUrl || c.url.rfind("gopher", 0) == 0) << c.url;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << c.url << ": " << r.error;
        EXPECT_EQ(r.ErrorText(), r.error);
    }
}

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerButNotOk) {
    HttpResponse r = Fetch(client, {.url = server.Url("/status/404")});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "status 404");
    // The transfer itself worked, so `error` stays empty and ErrorText falls back to the status.
    EXPECT_TRUE(r.error.empty());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.ErrorText(), "HTTP 404");
}

TEST_F(HttpClientTest, BodyLimitFailsLargeAnswers) {
    server.SetContent("/image", Pattern(200000));
    HttpResponse r = Fetch(client, {.url = server.Url("/image"), .maxBodyBytes = 1000});
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("larger than 1000"), std::string::npos) << r.error;
    // The limit is inclusive: a body of exactly 200000 bytes passes a limit of 200000.
    EXPECT_TRUE(Fetch(client, {.url = server.Url("/image"), .maxBodyBytes = 200000}).ok());
}

TEST_F(HttpClientTest, RedirectsAreFollowedLimitedAndNeverReachLocalFiles) {
    server.SetContent("/target", "arrived");
    HttpResponse one = Fetch(client, {.url = server.Url("/redirect?to=/target")});
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(one.body, "arrived");
    EXPECT_EQ(one.url, server.Url("/target"));

    client.SetMaxRedirects(2);
    // Each hop peels off one "/redirect?to=", so reaching /target takes three redirects, one more
    // than the two allowed.
    HttpResponse chain = Fetch(client, {.url = server.Url("/redirect?to=/redirect?to=/redirect?to=/target")});
    EXPECT_FALSE(chain.ok());
    EXPECT_NE(chain.error.find("redirect"), std::string::npos) << chain.error;

    TempDir dir;
    std::ofstream(dir / "secret") << "secret";
    HttpResponse file =
        Fetch(client, {.url = server.Url("/redirect?to=file://" + (dir / "secret").string())});
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.body.find("secret"), std::string::npos);
}

TEST_F(HttpClientTest, CancelledTransfersCallNothing) {
    int calls = 0;
    HttpRequest slow{.url = server.Url("/slow?ms=300")};
    slow.onDone = [&](const HttpResponse&) { ++calls; };
    slow.onProgress = [&](int64_t, int64_t) { ++calls; };
    uint64_t id = client.Send(std::move(slow));
    EXPECT_EQ(client.Pending(), 1);
    // Gives the transfer a moment to get under way, well short of the 300 ms the server takes, so
    // that Cancel hits a running transfer.
    client.WaitAny(0.05);
    client.Cancel(id);
    EXPECT_EQ(client.Pending(), 0);

    // A transfer that finished but was not delivered yet can be cancelled too.
    server.SetContent("/quick", "q");
    HttpRequest quick{.url = server.Url("/quick")};
    quick.onDone = [&](const HttpResponse&) { ++calls; };
    uint64_t quickId = client.Send(std::move(quick));
    // The answer is complete here but Poll has not run, so the completion is still waiting when
    // Cancel comes.
    EXPECT_TRUE(client.WaitIdle(10));
    client.Cancel(quickId);
    client.Cancel(12345);  // unknown ids are ignored
    client.Poll();
    EXPECT_EQ(calls, 0);

    // A callback may cancel its own transfer: nothing of it runs afterwards.
    server.SetContent("/big", Pattern(2 << 20));
    // Captured by reference because the id exists only once Send has returned. Callbacks run only
    // inside Poll, so it is set before onData reads it.
    uint64_t selfId = 0;
    int chunks = 0;
    bool doneCalled = false;
    HttpRequest self{.url = server.Url("/big")};
    self.onData = [&](std::string_view) {
        ++chunks;
        client.Cancel(selfId);
    };
    self.onDone = [&](const HttpResponse&) { doneCalled = true; };
    selfId = client.Send(std::move(self));
    for (int i = 0; i < 500 && chunks == 0; ++i) {
        client.WaitAny(0.01);
        client.Poll();
    }
    // Gives the rest of the 2 MiB a chance to arrive; even so, the count must stay at one chunk
    // and onDone must not run.
    client.WaitIdle(1);
    client.Poll();
    EXPECT_EQ(chunks, 1);
    EXPECT_FALSE(doneCalled);
}

TEST_F(HttpClientTest, WaitAnyMovesTransfersWithoutRunningCallbacks) {
    server.SetContent("/fast", "fast");
    std::vector<std::string> order;
    HttpRequest fast{.url = server.Url("/fast")};
    fast.onDone = [&](const HttpResponse& r) { order.push_back(r.body); };
    HttpRequest slow{.url = server.Url("/slow?ms=400")};
    slow.onDone = [&](const HttpResponse& r) { order.push_back(r.body); };
    // The slow request goes first, so the expected order can only come from which transfer
    // finishes first, not from the order of sending.
    client.Send(std::move(slow));
    client.Send(std::move(fast));
    EXPECT_EQ(client.Pending(), 2);
    EXPECT_TRUE(client.WaitAny(10));
    // The finished transfer no longer counts as pending, although its callback has not run yet.
    EXPECT_EQ(client.Pending(), 1);
    EXPECT_TRUE(order.empty()) << "callbacks run only inside Poll";
    client.Poll();
    EXPECT_EQ(order, std::vector<std::string>{"fast"});
    EXPECT_TRUE(client.WaitIdle(10));
    client.Poll();
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
    EXPECT_FALSE(client.WaitAny(0.01)) << "nothing left to wait for";
}

TEST_F(HttpClientTest, CallbacksMaySendFurtherRequests) {
    server.SetContent("/a", "A");
    server.SetContent("/b", "B");
    std::string got;
    HttpRequest first{.url = server.Url("/a")};
    first.onDone = [&](const HttpResponse& r) {
        got += r.body;
        HttpRequest second{.url = server.Url("/b")};
        second.onDone = [&](const HttpResponse& r2) { got += r2.body; };
        // This Send happens while Poll is still delivering the first completion, so the client
        // must accept new transfers in the middle of its own delivery.
        client.Send(std::move(second));
    };
    client.Send(std::move(first));
    // The first round delivers "A" and starts the second request, a later one delivers "B". The
    // limit of ten rounds ends the test if the second answer never comes.
    for (int frame = 0; frame < 10 && got.size() < 2; ++frame) {
        client.WaitIdle(10);
        client.Poll();
    }
    EXPECT_EQ(got, "AB");
}

TEST_F(HttpClientTest, FileUrlsReadLocalFiles) {
    TempDir dir;
    std::string content = Pattern(5000);
    std::ofstream(dir / "data.bin", std::ios::binary) << content;
    std::string url = "file://" + (dir / "data.bin").string();

    HttpResponse whole = Fetch(client, {.url = url});
    EXPECT_TRUE(whole.ok()) << whole.ErrorText();
    // A file has no HTTP status of its own; a successful read reports 200 so that callers can
    // treat both kinds of address alike.
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, content);

    HttpResponse part = Fetch(client, {.url = url, .rangeFrom = 4000});
    EXPECT_TRUE(part.ok());
    EXPECT_EQ(part.body, content.substr(4000));

    // Names with blanks, '%', '#' and Chinese characters: exact through FileUrl, and
    // through a plain "file://" prefix as long as no '%' is involved.
    std::filesystem::create_directories(dir / "资源 目录");
    // Each file holds its own name as content, so opening the wrong file shows up in the body.
    for (const char* name : {"a b#1?.png", "100%.txt", "图片.png"}) {
        std::ofstream(dir / "资源 目录" / name, std::ios::binary) << name;
        HttpResponse exact = Fetch(client, {.url = FileUrl(dir / "资源 目录" / name)});
        EXPECT_EQ(exact.body, name) << exact.ErrorText();
        // In a URL '%' starts an escape sequence, so "100%.txt" is tried only through FileUrl.
        if (std::string(name).find('%') == std::string::npos) {
            HttpResponse plain = Fetch(client, {.url = "file://" + (dir / "资源 目录" / name).string()});
            EXPECT_EQ(plain.body, name) << plain.ErrorText();
        }
    }

    HttpResponse missing = Fetch(client, {.url = "file://" + (dir / "missing.bin").string()});
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.status, 0);
    EXPECT_NE(missing.error.find("missing.bin"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace Eng
