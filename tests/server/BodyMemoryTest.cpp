// Memory held for clients that do not keep up: range downloads to clients that stop reading
// stream from disk instead of sitting in memory, and request bodies of all connections
// together stay within the server's body budget.
#include <arpa/inet.h>
#include <netinet/in.h>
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

// A connected socket with a small receive buffer; -1 on failure.
int Connect(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads up to the end of the answer's header and returns it.
std::string ReadHeader(int fd) {
    std::string got;
    char buf[512];
    while (got.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got.substr(0, got.find("\r\n\r\n"));
}

TEST_P(BodyMemoryTest, RangeDownloadsToClientsThatStopReadingStayOnDisk) {
    constexpr size_t FILE_BYTES = 32 << 20;
    constexpr int CLIENTS = 8;
    StartWithBigFile("big.bin", FILE_BYTES);
    size_t before = ResidentBytes();
    std::vector<int> clients;
    for (int i = 0; i < CLIENTS; ++i) {
        int fd = Connect(mServer->Port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, "GET /files/big.bin HTTP/1.1\r\nHost: t\r\nRange: bytes=1-\r\n\r\n"));
        // Once the header is here the answer is being written; the body is not read.
        std::string header = ReadHeader(fd);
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
    std::string head = "POST /api/v1?" + CommonQuery(1000, 0) +
                       " HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Length: 450000\r\n\r\n";
    // Two unfinished uploads reserve 900 KB of the 1 MB.
    std::vector<int> stalled;
    for (int i = 0; i < 2; ++i) {
        int fd = Connect(mServer->Port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, head + std::string(1000, 'a')));
        stalled.push_back(fd);
    }
    std::string big = "resversion=0&datversion=0&hddversion=0&pad=" + std::string(300000, 'p');
    // The envelope code of a CheckUpdate with this body; -1 without an envelope.
    auto call = [&](const std::string& body) {
        Json env = HttpCall("POST", ApiUrl() + "?" + CommonQuery(1000, 0), body).Envelope();
        return env.is_object() && env["code"].is_number() ? env["code"].get<int>() : -1;
    };
    // The uploads reach the server in their own time: ask until the budget is seen full.
    int refused = -1;
    for (int i = 0; i < 200 && refused != 4; ++i) {
        refused = call(big);
        if (refused != 4) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(refused, 4);
    // A small body still fits.
    EXPECT_EQ(call("resversion=0&datversion=0&hddversion=0"), 1);
    // Closed uploads give their share back.
    for (int fd : stalled) close(fd);
    int later = -1;
    for (int i = 0; i < 200 && later != 1; ++i) {
        later = call(big);
        if (later != 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(later, 1);
}

}  // namespace
}  // namespace QelTest
