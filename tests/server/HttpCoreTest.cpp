// The HTTP core on the real server: health check, archive downloads with ranges and ETags,
// paths that try to leave the files folder, and the form codec.
#include <fstream>

#include "ServerTestSupport.h"
#include "server/http/FormCodec.h"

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

}  // namespace
}  // namespace QelTest
