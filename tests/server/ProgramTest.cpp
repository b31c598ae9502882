// The qel-server program: it prints its address when ready, answers, and stops cleanly on
// SIGTERM; and several processes share one database.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include <sqlite3.h>

#include "ServerTestSupport.h"
#include "server/store/Database.h"
#include "server/store/Store.h"

namespace QelTest {
namespace {

// A qel-server child process with its standard output read up to the address line.
struct Program {
    pid_t pid = -1;   // the child
    std::string api;  // from "listening on ..."

    // `log`: file for the child's standard error ("" = discarded).
    explicit Program(const std::string& db, const std::string& log = "") {
        // Everything the child needs is made before fork: it may only exec afterwards.
        std::string content = std::string(QEL_SERVER_FIXTURES) + "/content";
        int devnull = log.empty() ? ::open("/dev/null", O_WRONLY)
                                  : ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            dup2(devnull, 2);
            execl(QEL_SERVER_PROGRAM, QEL_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", db.c_str(),
                  "--content", content.c_str(), "--threads", "2",
                  // Parallel tests share the PostgreSQL database and its per-address counts.
                  "--login-attempts-address", "100000", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(devnull);
        FILE* f = fdopen(out[0], "r");
        char line[256] = {};
        if (f && fgets(line, sizeof line, f)) {
            std::string s(line);
            if (s.rfind("listening on ", 0) == 0) api = s.substr(13, s.find_last_not_of("\r\n") - 12);
        }
        if (f) fclose(f);
    }
    // Sends SIGTERM and returns the exit status.
    int Stop() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Ends the process at once (SIGKILL) and reaps it.
    void Kill() {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

class ProgramTest : public ServerTest {};
QEL_SERVER_BACKENDS(ProgramTest);

TEST_P(ProgramTest, ProcessesShareOneDatabaseAndStopOnSigterm) {
    mServer->Stop();  // the database belongs to the programs here
    Program a(DatabaseUrl());
    Program b(DatabaseUrl());
    ASSERT_FALSE(a.api.empty());
    ASSERT_FALSE(b.api.empty());
    EXPECT_EQ(a.api.rfind("http://127.0.0.1:", 0), 0u) << a.api;
    EXPECT_EQ(a.api.substr(a.api.size() - 7), "/api/v1");
    std::string baseA = a.api.substr(0, a.api.size() - 7);
    EXPECT_EQ(HttpCall("GET", baseA + "/healthz").status, 200);

    // Logged in on one process, the session and the saved position hold on the other.
    std::string name = UniqueName();
    auto post = [](const std::string& api, int cmd, int64_t uid, const std::string& body,
                   const std::string& token) {
        std::vector<std::string> headers;
        if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
        return HttpCall("POST", api + "?" + CommonQuery(cmd, uid), body, headers).Envelope();
    };
    std::string pwd = "pwd=" + Qel::Server::FormCodec::Escape(EncryptPassword("secret-pass"));
    ASSERT_EQ(post(a.api, 1100, 0, "username=" + name + "&" + pwd, "")["code"], 1);
    Json login = post(b.api, 1101, 0, "username=" + name + "&" + pwd, "");
    ASSERT_EQ(login["code"], 1);
    int64_t uid = login["data"]["uid"];
    std::string token = login["data"]["token"];
    EXPECT_EQ(post(a.api, 2100, uid, "", token)["data"]["showinfo"]["chapterid"], 101);
    EXPECT_EQ(post(b.api, 2205, uid, "chapterid=101&conid=1003&opid=12", token)["code"], 1);
    Json next = post(
        a.api, 2115, uid,
        "data=" + Qel::Server::FormCodec::Escape(EncryptData(R"({"chapterid":201,"lineid":0,"time":"0"})")),
        token);
    EXPECT_EQ(next["data"]["showinfo"]["chapterid"], 102);
    EXPECT_EQ(post(b.api, 2100, uid, "", token)["data"]["showinfo"]["chapterid"], 102);

    EXPECT_EQ(a.Stop(), 0);
    EXPECT_EQ(b.Stop(), 0);
    StartServer();
}

// Request lines are written in batches; the ones still buffered when SIGTERM comes are
// written before the process exits, one line per request.
TEST_P(ProgramTest, EveryRequestLineIsWrittenWhenStoppedBySigterm) {
    mServer->Stop();
    std::string log = (mDir / "server.log").string();
    Program server(DatabaseUrl(), log);
    ASSERT_FALSE(server.api.empty());
    constexpr int N = 40;
    for (int i = 0; i < N; ++i) {
        auto reply = HttpCall("POST", server.api + "?" + CommonQuery(1000, 0),
                              "resversion=0&datversion=0&hddversion=0");
        ASSERT_EQ(reply.Envelope()["code"], 1);
    }
    EXPECT_EQ(server.Stop(), 0);
    std::ifstream in(log);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) lines += line.find("cmd=1000 uid=0 code=1 ") != std::string::npos;
    EXPECT_EQ(lines, N);
    StartServer();
}

// Many players save concurrently, each a new position every time, and the process is killed
// in the middle: every save that was answered is in the database, as the last one of its
// player or followed only by the one whose answer the kill cut off.
TEST_P(ProgramTest, AcknowledgedSavesSurviveSigkillUnderLoad) {
    constexpr int PLAYERS = 16;
    std::vector<Player> players;
    for (int i = 0; i < PLAYERS; ++i) {
        players.push_back(NewPlayer());
        ASSERT_EQ(Call(2100, {}, &players.back())["code"], 1);
    }
    mServer->Stop();
    Program server(DatabaseUrl());
    ASSERT_FALSE(server.api.empty());

    const std::vector<int> items = {1001, 1002, 1003, 1004, 1005, 1006};  // chapter 101
    std::vector<std::string> bodies;
    for (int conid : items) {
        bodies.push_back(
            "storeinfo=" +
            Qel::Server::FormCodec::Escape(EncryptData(
                R"({"title":"","novelid":1010,"chapterid":101,"conid":)" + std::to_string(conid) +
                R"(,"conindex":0,"index":0,"storeid":0,"bgid":0,"skyid":0,"bgmid":0,"cont":""})")));
    }
    struct Saver {
        int acked = 0;     // conid of the last answered save (0: none)
        int inFlight = 0;  // conid of the save sent after it, unanswered
        int count = 0;     // answered saves
    };
    std::vector<Saver> savers(PLAYERS);
    std::atomic<int> total{0};
    std::vector<std::thread> threads;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < PLAYERS; ++i) {
        threads.emplace_back([&, i] {
            const Player& p = players[i];
            std::vector<std::string> headers = {"Authorization: Bearer " + p.token};
            std::string url = server.api + "?" + CommonQuery(2130, p.uid);
            for (int k = i; k < 100000 && std::chrono::steady_clock::now() < deadline; ++k) {
                size_t at = static_cast<size_t>(k) % items.size();  // never the same item twice running
                savers[i].inFlight = items[at];
                HttpReply reply = HttpCall("POST", url, bodies[at], headers);
                if (reply.status != 200) return;  // the process is gone
                Json env = reply.Envelope();
                if (!env.is_object() || env["code"] != 1) return;
                savers[i].acked = items[at];
                savers[i].inFlight = 0;
                ++savers[i].count;
                ++total;
            }
        });
    }
    while (total.load() < PLAYERS * 25 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.Kill();
    for (auto& t : threads) t.join();

    auto db = Qel::Server::Database::Open(DatabaseUrl());
    ASSERT_TRUE(db.ok()) << db.error();
    for (int i = 0; i < PLAYERS; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        ASSERT_GT(savers[i].count, 0);
        std::optional<Qel::Server::PositionRow> pos;
        auto st = db.value()->Transact(false, [&](Qel::Server::DbTx& tx) -> Eng::Status {
            auto r = Qel::Server::Store::GetPosition(tx, players[i].uid);
            if (!r.ok()) return Eng::Fail(r.error());
            pos = r.value();
            return {};
        });
        ASSERT_TRUE(st.ok()) << st.error();
        ASSERT_TRUE(pos.has_value());
        EXPECT_EQ(pos->chapterid, 101);
        EXPECT_TRUE(pos->conid == savers[i].acked || (savers[i].inFlight && pos->conid == savers[i].inFlight))
            << "saved " << pos->conid << ", last answered " << savers[i].acked << ", unanswered "
            << savers[i].inFlight;
    }
    db.value().reset();
    StartServer();
}

// Processes starting together on a fresh file race on switching it to WAL; the loser of
// that race found the file locked at once, without the busy wait the other statements get.
TEST(SqliteStartTest, OpensAFreshFileWhileAnotherConnectionHoldsAWrite) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("qel-sqlite-start-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "server.sqlite").string();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    });
    {
        auto db = Qel::Server::Database::Open("sqlite:" + file);
        release.join();
        ASSERT_TRUE(db.ok()) << db.error();
        std::string mode;
        auto st = db.value()->Transact(false, [&](Qel::Server::DbTx& tx) -> Eng::Status {
            auto rows = tx.Run("PRAGMA journal_mode", {});
            if (!rows.ok()) return Eng::Fail(rows.error());
            if (!rows->empty()) mode = rows->front().Text(0);
            return {};
        });
        EXPECT_TRUE(st.ok()) << st.error();
        EXPECT_EQ(mode, "wal");
    }
    sqlite3_close(holder);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace QelTest
