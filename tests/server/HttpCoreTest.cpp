// The HTTP core on the real server: health check, archive downloads with ranges and ETags,
// paths that try to leave the files folder, and the form codec.
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "ServerTestSupport.h"
#include "server/http/FormCodec.h"
#include "server/http/HttpServer.h"

namespace QelTest {
namespace {

using Qel::Server::FormCodec;

class HttpCoreTest : public ServerTest {};
INSTANTIATE_TEST_SUITE_P(Sqlite, HttpCoreTest, ::testing::Values(std::string("sqlite")));

std::string FixtureBytes(const std::string& name) {
    std::ifstream in(std::filesystem::path(QEL_SERVER_FIXTURES) / "content" / "files" / name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sends raw bytes on a fresh connection and reads until the server closes it or is silent
// for five seconds.
std::string RawExchange(uint16_t port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // The server may close early: a refused rest is no error here.
        for (size_t sent = 0; sent < bytes.size();) {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

TEST(FormCodecTest, DecodesPairsEscapesAndBlanks) {
    auto f = FormCodec::Parse("a=1&b=x%2By+z&empty=&flag&c=%E5%A4%9C&bad=%zz");
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0], (std::pair<std::string, std::string>{"a", "1"}));
    EXPECT_EQ(f[1].second, "x+y z");
    EXPECT_EQ(f[2].second, "");
    EXPECT_EQ(f[3], (std::pair<std::string, std::string>{"flag", ""}));
    EXPECT_EQ(f[4].second, "夜");
    EXPECT_EQ(f[5].second, "%zz");
    EXPECT_EQ(FormCodec::Parse(FormCodec::Encode({{"k y", "a+b/=&"}}))[0].second, "a+b/=&");
}

TEST_P(HttpCoreTest, HealthCheckAnswers200) {
    auto r = HttpCall("GET", BaseUrl() + "/healthz");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(HttpCall("GET", BaseUrl() + "/nothing").status, 404);
}

TEST_P(HttpCoreTest, ServesWholeArchiveWithEtagAndHead) {
    std::string bytes = FixtureBytes("res_2.zip");
    auto r = HttpCall("GET", BaseUrl() + "/files/res_2.zip");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, bytes);
    EXPECT_EQ(r.Header("Accept-Ranges"), "bytes");
    std::string etag = r.Header("ETag");
    ASSERT_FALSE(etag.empty());
    auto head = HttpCall("HEAD", BaseUrl() + "/files/res_2.zip");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("Content-Length"), std::to_string(bytes.size()));
    EXPECT_TRUE(head.body.empty());
    EXPECT_EQ(HttpCall("GET", BaseUrl() + "/files/res_2.zip", "", {"If-None-Match: " + etag}).status, 304);
    // A changed file (other ETag in If-Range) is sent whole.
    auto stale =
        HttpCall("GET", BaseUrl() + "/files/res_2.zip", "", {"Range: bytes=5-", "If-Range: \"old\""});
    EXPECT_EQ(stale.status, 200);
    EXPECT_EQ(stale.body, bytes);
}

TEST_P(HttpCoreTest, AnswersByteRanges) {
    std::string bytes = FixtureBytes("dat_3.zip");
    const std::string size = std::to_string(bytes.size());
    struct Case {
        std::string range;
        int status;
        size_t first;
        size_t count;
    } cases[] = {
        {"bytes=10-19", 206, 10, 10},
        {"bytes=100-", 206, 100, bytes.size() - 100},
        {"bytes=-7", 206, bytes.size() - 7, 7},
        {"bytes=0-999999", 206, 0, bytes.size()},
    };
    for (const auto& c : cases) {
        auto r = HttpCall("GET", BaseUrl() + "/files/dat_3.zip", "", {"Range: " + c.range});
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(r.body, bytes.substr(c.first, c.count)) << c.range;
        EXPECT_EQ(r.Header("Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                 std::to_string(c.first + c.count - 1) + "/" + size)
            << c.range;
    }
    auto bad = HttpCall("GET", BaseUrl() + "/files/dat_3.zip", "", {"Range: bytes=" + size + "-"});
    EXPECT_EQ(bad.status, 416);
    EXPECT_EQ(bad.Header("Content-Range"), "bytes */" + size);
}

TEST_P(HttpCoreTest, RefusesPathsOutsideTheFilesFolder) {
    for (const char* path :
         {"/files/../story.json", "/files/%2e%2e/story.json", "/files/..%2Fstory.json", "/files//etc/passwd",
          "/files/%2Fetc%2Fpasswd", "/files/", "/files/missing.zip"}) {
        auto r = HttpCall("GET", BaseUrl() + path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body.find("chapters"), std::string::npos) << path;
    }
}

TEST_P(HttpCoreTest, ChunkedTrailersAreLimitedLikeHeaders) {
    auto chunked = [&](const std::string& trailer) {
        return "POST /api/v1?" + CommonQuery(1010, 0) +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
               "1\r\na\r\n0\r\n" +
               trailer + "\r\n";
    };
    // A small trailer is read as part of the request.
    std::string small = RawExchange(mServer->Port(), chunked("X-Note: 1\r\n"));
    EXPECT_EQ(small.rfind("HTTP/1.1 200", 0), 0u) << small.substr(0, 200);
    // A trailer larger than the header limit ends that connection and nothing else: one field
    // of 64 KiB and more once threw out of the network thread and ended the process.
    for (size_t size : {size_t{40000}, size_t{65534}, size_t{1} << 20}) {
        std::string answer =
            RawExchange(mServer->Port(), chunked("X-Big: " + std::string(size, 'a') + "\r\n"));
        EXPECT_EQ(answer.find("200 OK"), std::string::npos) << size;
        EXPECT_EQ(HttpCall("GET", BaseUrl() + "/healthz").status, 200) << size;
    }
}

TEST(HttpServerTest, AThrowOnANetworkThreadEndsOnlyItsConnection) {
    Qel::Server::HttpServer server;
    Qel::Server::HttpServerOptions options;
    options.ioThreads = 1;
    options.handler = [](Qel::Server::HttpServerRequest&) {
        Qel::Server::HttpServerResponse res;
        res.body = "ok";
        return res;
    };
    // The offload decision runs on the network thread, outside the handler's guard.
    options.offload = [](const Qel::Server::HttpServerRequest& req) {
        if (req.path == "/throw") throw std::runtime_error("fault in one connection");
        return false;
    };
    ASSERT_TRUE(server.Start(options).ok());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(HttpCall("GET", base + "/throw").status, 0);
    EXPECT_EQ(server.InFlight(), 0);  // nothing left for Stop to wait for
    auto after = HttpCall("GET", base + "/ok");
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(after.body, "ok");
    server.Stop();
}

}  // namespace
}  // namespace QelTest
