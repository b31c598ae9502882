// Memory held for clients that do not keep up: range downloads to clients that stop reading
// stream from disk instead of sitting in memory, and request bodies of all connections
// together stay within the server's body budget.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ServerTestSupport.h"

namespace QelTest {
namespace {

class BodyMemoryTest : public ServerTest {
protected:
    // Restarts the server on a copy of the fixture content with `extra` in files/.
    void StartWithBigFile(const std::string& name, size_t bytes, size_t bodyBudget = 64 << 20) {
        auto content = mDir / "content";
        std::filesystem::copy(mContent, content, std::filesystem::copy_options::recursive);
        std::ofstream(content / "files" / name, std::ios::binary) << std::string(bytes, 'z');
        mContent = content;
        mServer->Stop();
        mServer = std::make_unique<Qel::Server::GameServer>();
        Qel::Server::GameServerOptions options;
        options.database = mDbUrl;
        options.content = mContent;
        options.threads = 2;
        options.maxBufferedBodyBytes = bodyBudget;
        auto st = mServer->Start(options);
        ASSERT_TRUE(st.ok()) << st.error();
    }
};
INSTANTIATE_TEST_SUITE_P(Sqlite, BodyMemoryTest, ::testing::Values(std::string("sqlite")));

// Resident memory of this process in bytes.
size_t ResidentBytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

TEST_P(BodyMemoryTest, RangeDownloadsToClientsThatStopReadingStayOnDisk) {
    constexpr size_t FILE_BYTES = 32 << 20;
    constexpr int CLIENTS = 8;
    StartWithBigFile("big.bin", FILE_BYTES);
    size_t before = ResidentBytes();
    std::vector<int> clients;
    for (int i = 0; i < CLIENTS; ++i) {
        int fd = RawConnect(mServer->Port(), 4096);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, "GET /files/big.bin HTTP/1.1\r\nHost: t\r\nRange: bytes=1-\r\n\r\n"));
        // Once the header is here the answer is being written; the body is not read.
        std::string header = ReceiveUntil(fd, "\r\n\r\n");
        EXPECT_EQ(header.rfind("HTTP/1.1 206", 0), 0u) << header;
        clients.push_back(fd);
    }
    size_t after = ResidentBytes();
    // Held in memory, the slices would take CLIENTS * 32 MB.
    EXPECT_LT(after - std::min(after, before), size_t{64} << 20) << "before " << before << " after " << after;
    for (int fd : clients) close(fd);
}

TEST_P(BodyMemoryTest, BodiesOfAllConnectionsStayWithinTheBudget) {
    StartWithBigFile("unused.bin", 1, 1 << 20);
    // The envelope code of a CheckUpdate with this body; -1 without an envelope.
    auto call = [&](const std::string& body) {
        Json env = HttpCall("POST", ApiUrl() + "?" + CommonQuery(1000, 0), body).Envelope();
        return env.is_object() && env["code"].is_number() ? env["code"].get<int>() : -1;
    };
    // An unfinished upload reserves 450 KB of the 1 MB...
    auto stall = [&] {
        int fd = RawConnect(mServer->Port());
        SendAll(fd, "POST /api/v1?" + CommonQuery(1000, 0) +
                        " HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                        "Content-Length: 450000\r\n\r\n" +
                        std::string(1000, 'a'));
        return fd;
    };
    int stalled = stall();
    ASSERT_GE(stalled, 0);
    // ... so a body of 600 KB does not fit. The upload reaches the server in its own time:
    // ask until the budget is seen full (an upload that came in after a probe and was
    // refused itself is sent again).
    std::string big = "resversion=0&datversion=0&hddversion=0&pad=" + std::string(600000, 'p');
    int refused = -1;
    for (int i = 0; i < 200 && refused != 4; ++i) {
        refused = call(big);
        char c;
        if (refused != 4 && recv(stalled, &c, 1, MSG_DONTWAIT) >= 0) {
            close(stalled);
            stalled = stall();
        }
    }
    EXPECT_EQ(refused, 4);
    // A small body still fits.
    EXPECT_EQ(call("resversion=0&datversion=0&hddversion=0"), 1);
    // A closed upload gives its share back.
    close(stalled);
    int later = -1;
    for (int i = 0; i < 200 && later != 1; ++i) {
        later = call(big);
        if (later != 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(later, 1);
}

}  // namespace
}  // namespace QelTest
