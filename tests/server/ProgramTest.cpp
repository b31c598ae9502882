// The qel-server program: it prints its address when ready, answers, and stops cleanly on
// SIGTERM; and several processes share one database.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <random>
#include <thread>

#include <sqlite3.h>

#include "ServerTestSupport.h"
#include "server/store/Database.h"

namespace QelTest {
namespace {

// A qel-server child process with its standard output read up to the address line.
struct Program {
    pid_t pid = -1;   // the child
    std::string api;  // from "listening on ..."

    explicit Program(const std::string& db) {
        // Everything the child needs is made before fork: it may only exec afterwards.
        std::string content = std::string(QEL_SERVER_FIXTURES) + "/content";
        int devnull = ::open("/dev/null", O_WRONLY);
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
