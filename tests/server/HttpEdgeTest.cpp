// Edges of the HTTP core on the real server: range and entity-tag forms that clients and
// proxies send, requests that cannot be read safely, and clients that wait for 100 Continue.
#include <unistd.h>

#include <fstream>

#include "ServerTestSupport.h"

namespace QelTest {
namespace {

// Sends hand-built requests to the server that the fixture runs and compares statuses, headers and
// bytes. The range and entity-tag tests go through HttpCall and take their expected values from
// the file on disk or from the ETag the server itself gave. The other two write to a raw socket,
// because there the exact bytes and the moment of sending or closing are what is tested.
class HttpEdgeTest : public ServerTest {};
INSTANTIATE_TEST_SUITE_P(Sqlite, HttpEdgeTest, ::testing::Values(std::string("sqlite")));

// Binary mode keeps the bytes as stored, so they can be compared with a served body. A file that
// cannot be opened gives an empty string, not an error.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(QEL_SERVER_FIXTURES) / "content" / "files" / name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_P(HttpEdgeTest, RangeFormsAreReadAsWritten) {
    std::string bytes = Fixture("dat_3.zip");
    int64_t size = static_cast<int64_t>(bytes.size());
    struct Case {
        std::string range;
        int status;
        int64_t first;  // 206: the slice
        int64_t last;
    } cases[] = {
        {"bytes=-0", 416, 0, 0},
        {"bytes=0-99999999999999999999999", 206, 0, size - 1},  // an end past int64 is clamped
        {"bytes=99999999999999999999999-", 416, 0, 0},
        {"Bytes=3-5", 206, 3, 5},  // the unit is case-insensitive
        {"BYTES=-4", 206, size - 4, size - 1},
    };
    for (const auto& c : cases) {
        auto r = HttpCall("GET", BaseUrl() + "/files/dat_3.zip", "", {"Range: " + c.range});
        EXPECT_EQ(r.status, c.status) << c.range;
        if (c.status == 206) {
            // Both ends are inclusive, hence the + 1: range 3-5 is 3 bytes from offset 3, and the
            // last 4 bytes run from size - 4 to size - 1.
            EXPECT_EQ(r.body, bytes.substr(c.first, c.last - c.first + 1)) << c.range;
            EXPECT_EQ(r.Header("Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                     std::to_string(c.last) + "/" + std::to_string(size));
        } else {
            // A range that selects nothing still reports the full size, with * where the slice
            // would be.
            EXPECT_EQ(r.Header("Content-Range"), "bytes */" + std::to_string(size)) << c.range;
        }
    }
}

TEST_P(HttpEdgeTest, IfNoneMatchTakesListsAndWeakTags) {
    std::string etag = HttpCall("HEAD", BaseUrl() + "/files/res_2.zip").Header("ETag");
    ASSERT_FALSE(etag.empty());
    // One match anywhere in the list is enough for 304, and a W/ prefix does not prevent it; the
    // last case names only foreign tags and gets 200.
    struct Case {
        std::string header;
        int status;
    } cases[] = {
        {etag, 304},
        {"W/" + etag, 304},
        {"\"other\", " + etag, 304},
        {"\"a\",W/" + etag + " , \"b\"", 304},
        {"*", 304},
        {"\"other\", W/\"more\"", 200},
    };
    for (const auto& c : cases) {
        auto r = HttpCall("GET", BaseUrl() + "/files/res_2.zip", "", {"If-None-Match: " + c.header});
        EXPECT_EQ(r.status, c.status) << c.header;
    }
}

// Requests a lenient reading could get wrong are answered and the connection closed: what
// follows on it is never read as another request.
TEST_P(HttpEdgeTest, UnreadableRequestsAreAnsweredAndClosed) {
    // Each request is followed by a well-formed GET /healthz on the same connection, which would
    // draw a second answer if the server read on.
    struct Case {
        std::string request;
        std::string status;
    } cases[] = {
        {"NOT HTTP AT ALL\r\n\r\nGET /healthz HTTP/1.1\r\nHost: t\r\n\r\n", "HTTP/1.1 400"},
        {"GET /healthz HTTP/1.1\r\nHost t\r\n\r\nGET /healthz HTTP/1.1\r\nHost: t\r\n\r\n", "HTTP/1.1 400"},
        {"POST /api/v1?" + CommonQuery(1000, 0) +
             " HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\n\r\nGET /healthz HTTP/1.1\r\nHost: "
             "t\r\n\r\n",
         "HTTP/1.1 501"},
        {"POST /api/v1?" + CommonQuery(1000, 0) +
             " HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\nGET /healthz "
             "HTTP/1.1\r\nHost: t\r\n\r\n",
         "HTTP/1.1 501"},
    };
    for (const auto& c : cases) {
        int fd = RawConnect(mServer->Port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, c.request));
        std::string got = ReceiveUntil(fd, "");  // to the server's close
        close(fd);
        EXPECT_EQ(got.rfind(c.status, 0), 0u) << got;
        // The search starts at 1 to pass over the status line at offset 0, so a hit means the
        // trailing GET was answered too.
        EXPECT_EQ(got.find("HTTP/1.1", 1), std::string::npos) << "a second answer: " << got;
    }
}

TEST_P(HttpEdgeTest, ExpectContinueIsAnsweredBeforeTheBody) {
    std::string body = "resversion=0&datversion=0&hddversion=0";
    int fd = RawConnect(mServer->Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "POST /api/v1?" + CommonQuery(1000, 0) +
                                " HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n"));
    // The body is still held back here, so the interim answer cannot have been triggered by it.
    std::string interim = ReceiveUntil(fd, "\r\n\r\n");
    EXPECT_EQ(interim.rfind("HTTP/1.1 100 Continue\r\n", 0), 0u) << interim;
    ASSERT_TRUE(SendAll(fd, body));
    std::string answer = ReceiveUntil(fd, "\"code\":");
    close(fd);
    EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"code\":1"), std::string::npos) << answer;
}

}  // namespace
}  // namespace QelTest
