// The game server's test support: libcurl client, per-test server, players.
#include "ServerTestSupport.h"

#include <atomic>
#include <chrono>
#include <random>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "server/api/PayloadCipher.h"

namespace QelTest {
namespace {

// Gives the server tests a blocking HTTP client, raw TCP helpers and a fixture that runs a
// GameServer per test. SetUp picks the database and a fresh folder and calls StartServer; Call
// then form-encodes the fields, posts them through HttpCall and returns the parsed envelope.
// NewPlayer chains two Calls, registration and login, and its uid and token feed later ones.
// Collect and CollectHeader are libcurl callbacks: they append to the object set as user data and
// return the bytes taken, since any other count makes libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

size_t CollectHeader(char* data, size_t size, size_t n, void* user) {
    std::string line(data, size * n);
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
    // Splitting at the first colon keeps a value such as "10:30:00" whole. The status line and the
    // blank end line normally have no colon and are dropped.
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        headers->emplace_back(line.substr(0, colon), value);
    }
    return size * n;
}

}  // namespace

std::string HttpReply::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    // A missing header and one with an empty value look the same to the caller.
    return "";
}

Json HttpReply::Envelope() const {
    // The false turns off exceptions, so a body that is not JSON fails the is_object check in Call
    // instead of throwing.
    return Json::parse(body, nullptr, false);
}

HttpReply HttpCall(const std::string& method, const std::string& url, const std::string& body,
                   const std::vector<std::string>& headers, const std::string& from) {
    HttpReply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The "host!" prefix makes libcurl take the rest as a host name or IP address, not as the name
    // of a network interface.
    std::string local = "host!" + from;
    if (!from.empty()) curl_easy_setopt(curl, CURLOPT_INTERFACE, local.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (method == "HEAD") {
        // NOBODY also tells libcurl not to wait for a body, which renaming the method to HEAD
        // would not do.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so `body` must live until the transfer ends.
        // The explicit size lets zero bytes through.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else if (method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_slist* list = nullptr;
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
    // An empty "Expect:" removes the header libcurl may add to larger posts, and with it the wait
    // for a 100 Continue.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // A transfer that breaks off, for instance at the 30 s timeout, leaves status 0 although body
    // and headers may already hold what arrived.
    if (curl_easy_perform(curl) == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        reply.status = static_cast<int>(status);
    }
    // The list may be freed only after the transfer, as libcurl does not copy it.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return reply;
}

std::string UniqueLoopbackAddress() {
    std::random_device rd;
    uint32_t r = rd();
    return "127." + std::to_string(1 + r % 254) + "." + std::to_string((r >> 8) % 256) + "." +
           std::to_string(1 + (r >> 16) % 254);
}

int RawConnect(int port, int receiveBuffer) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, because the TCP window scale is agreed during the handshake.
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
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
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string ReceiveUntil(int fd, const std::string& stop) {
    std::string got;
    char buf[4096];
    // The whole text is searched each time, so a `stop` split over two reads is still found. Bytes
    // after it may be in the result too.
    while (stop.empty() || got.find(stop) == std::string::npos) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

std::string CommonQuery(int cmd, int64_t uid, int versionCode) {
    // A uid of 0 or less is sent as an empty value: 7 gives "uid=7", 0 gives "uid=".
    return "cmd=" + std::to_string(cmd) + "&uid=" + (uid > 0 ? std::to_string(uid) : "") +
           "&nid=1010&lineid=28&pl=1&chl=offical&sc=&vn=1.0.0&vc=" + std::to_string(versionCode) +
           "&time=1700000000&demo=0&deb=0";
}

void ServerTest::SetUp() {
    static std::atomic<int> counter{0};
    if (GetParam() == "pg") {
        const char* pg = std::getenv("QEL_TEST_PG");
        if (!pg || !*pg) {
            // Under scripts/test PostgreSQL is required: its absence must not pass as a skip.
            const char* required = std::getenv("QEL_TEST_PG_REQUIRED");
            if (required && std::string(required) == "1")
                FAIL() << "QEL_TEST_PG_REQUIRED=1 but QEL_TEST_PG is not set";
            // Skipping returns from SetUp before the folder and server exist; TearDown still runs,
            // which is why it checks both.
            GTEST_SKIP() << "QEL_TEST_PG is not set";
        }
        // The "pg" tests share this database and nothing here empties it, so account names must
        // not repeat between tests.
        mDbUrl = pg;
    }
    std::random_device rd;
    mDir = std::filesystem::temp_directory_path() /
           ("qel-server-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(mDir);
    if (mDbUrl.empty()) mDbUrl = "sqlite:" + (mDir / "server.sqlite").string();
    mContent = std::filesystem::path(QEL_SERVER_FIXTURES) / "content";
    StartServer();
}

void ServerTest::TearDown() {
    // The server stops before the folder goes, since its SQLite file lies inside.
    if (mServer) mServer->Stop();
    mServer.reset();
    std::error_code ec;
    if (!mDir.empty()) std::filesystem::remove_all(mDir, ec);
}

void ServerTest::StartServer(bool devLogin, int perAddress) {
    // The old server lets go before the new one opens the same database; mDbUrl does not change,
    // so stored players survive a restart.
    if (mServer) mServer->Stop();
    mServer = std::make_unique<Qel::Server::GameServer>();
    Qel::Server::GameServerOptions options;
    options.database = mDbUrl;
    options.content = mContent;
    options.devLogin = devLogin;
    options.threads = 2;
    options.loginAttemptsPerAddress = perAddress;
    // This flag and the clock are read only here: a test that changes them must call StartServer
    // again.
    options.sqliteSynchronousFull = mSqliteFull;
    options.clock = mClock;
    auto st = mServer->Start(options);
    ASSERT_TRUE(st.ok()) << st.error();
}

Json ServerTest::Call(int cmd, const Fields& fields, const Player* player, int versionCode) {
    std::vector<std::string> headers;
    if (player) headers.push_back("Authorization: Bearer " + player->token);
    auto reply = HttpCall("POST", ApiUrl() + "?" + CommonQuery(cmd, player ? player->uid : 0, versionCode),
                          Qel::Server::FormCodec::Encode(fields), headers, mFrom);
    // Refused commands also answer 200 and are told apart by code 0 in the envelope.
    EXPECT_EQ(reply.status, 200) << reply.body;
    Json env = reply.Envelope();
    EXPECT_TRUE(env.is_object()) << reply.body;
    return env;
}

std::string ServerTest::UniqueName(const std::string& prefix) {
    static std::atomic<int> n{0};
    std::random_device rd;
    return prefix + "_" + std::to_string(rd() % 100000000) + "_" + std::to_string(n++);
}

std::string ServerTest::EncryptPassword(const std::string& pwd) {
    return Qel::Server::PayloadCipher::Encrypt(pwd, Qel::Server::PayloadCipher::LoginKey());
}

std::string ServerTest::EncryptData(const std::string& json) {
    return Qel::Server::PayloadCipher::Encrypt(json, Qel::Server::PayloadCipher::DataKey());
}

Player ServerTest::NewPlayer(const std::string& password) {
    Player p;
    p.name = UniqueName();
    Json reg = Call(1100, {{"username", p.name}, {"pwd", EncryptPassword(password)}});
    EXPECT_EQ(reg["code"], 1) << reg.dump();
    Json login = Call(1101, {{"username", p.name}, {"pwd", EncryptPassword(password)}});
    EXPECT_EQ(login["code"], 1) << login.dump();
    // After a failed login the player keeps uid 0 and an empty token, and the test goes on with
    // the failure recorded.
    if (login["code"] == 1) {
        p.uid = login["data"]["uid"].get<int64_t>();
        p.token = login["data"]["token"].get<std::string>();
    }
    return p;
}

}  // namespace QelTest
