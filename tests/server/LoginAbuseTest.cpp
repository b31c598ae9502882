// Logins that try to wear the server down: malformed names are refused before anything is
// stored, throttle counts take a bounded key whatever the name, and the counts of past
// minutes are purged on a timer.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ServerTestSupport.h"
#include "server/store/Database.h"
#include "server/store/Store.h"

namespace QelTest {
namespace {

using Qel::Server::Database;
using Qel::Server::DbTx;
using Qel::Server::Store;

class LoginAbuseTest : public ServerTest {
protected:
    // A second handle on the test's database, for looking at the throttle table.
    std::shared_ptr<Database> Db() {
        if (!mDb) {
            auto db = Database::Open(mDbUrl);
            EXPECT_TRUE(db.ok()) << db.error();
            if (db.ok()) mDb = db.value();
        }
        return mDb;
    }
    // One integer answered by `sql`.
    int64_t Scalar(const std::string& sql, const Qel::Server::SqlParams& params = {}) {
        int64_t out = -1;
        auto st = Db()->Transact(false, [&](DbTx& tx) -> Eng::Status {
            auto r = tx.Run(sql, params);
            if (!r.ok()) return Eng::Fail(r.error());
            out = r->empty() ? 0 : r->front().Int(0);
            return {};
        });
        EXPECT_TRUE(st.ok()) << st.error();
        return out;
    }
    // Restarts the server on the same database with options changed by `change`.
    void StartWith(const std::function<void(Qel::Server::GameServerOptions&)>& change) {
        mServer->Stop();
        mServer = std::make_unique<Qel::Server::GameServer>();
        Qel::Server::GameServerOptions options;
        options.database = mDbUrl;
        options.content = mContent;
        options.threads = 2;
        options.loginAttemptsPerAddress = 100000;
        change(options);
        auto st = mServer->Start(options);
        ASSERT_TRUE(st.ok()) << st.error();
    }
    void TearDown() override {
        mDb.reset();
        ServerTest::TearDown();
    }
    std::shared_ptr<Database> mDb;  // see Db()
};
QEL_SERVER_BACKENDS(LoginAbuseTest);

class LoginAbuseSqliteTest : public LoginAbuseTest {};
INSTANTIATE_TEST_SUITE_P(Sqlite, LoginAbuseSqliteTest, ::testing::Values(std::string("sqlite")));

TEST_P(LoginAbuseSqliteTest, MalformedNamesAreRefusedBeforeAnythingIsCounted) {
    int64_t rows = Scalar("SELECT COUNT(*) FROM login_throttle");
    std::string pwd = EncryptPassword("secret-pass");
    struct Case {
        int cmd;
        Fields fields;
    } cases[] = {
        {1101, {{"username", std::string(100000, 'a')}, {"pwd", pwd}}},
        {1101, {{"username", "no blanks allowed"}, {"pwd", pwd}}},
        {1101, {{"username", "名字"}, {"pwd", pwd}}},
        {1103,
         {{"type", "106"}, {"openid", std::string(100000, 'o')}, {"access_token", "t"}, {"username", "x"}}},
        {1103, {{"type", "106"}, {"openid", "with blank"}, {"access_token", "t"}, {"username", "x"}}},
    };
    for (const auto& c : cases) {
        Json r = Call(c.cmd, c.fields);
        EXPECT_EQ(r["code"], 0) << r.dump();
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM login_throttle"), rows);
}

TEST_P(LoginAbuseTest, ThrottleKeysAreBoundedWhateverTheName) {
    StartServer(true);
    std::string pwd = EncryptPassword("secret-pass");
    EXPECT_EQ(Call(1101, {{"username", std::string(32, 'n')}, {"pwd", pwd}})["code"], 0);
    std::string openid = std::string(128, 'i');
    Call(1103, {{"type", "106"}, {"openid", openid}, {"access_token", "wrong"}, {"username", "x"}});
    EXPECT_LE(Scalar("SELECT MAX(LENGTH(bucket)) FROM login_throttle"), 40);
}

TEST_P(LoginAbuseTest, CountsOfPastMinutesArePurgedOnATimer) {
    std::string bucket = "old:" + UniqueName();
    auto st = Db()->Transact(true, [&](DbTx& tx) -> Eng::Status {
        auto n = Store::CountAttempt(tx, bucket, 60);
        return n.ok() ? Eng::Status{} : Eng::Fail(n.error());
    });
    ASSERT_TRUE(st.ok()) << st.error();
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM login_throttle WHERE bucket = ?", {bucket}), 1);
    StartWith([](auto& o) { o.loginThrottlePurgeSeconds = 0.05; });
    // No login comes: only the timer can purge.
    int64_t left = 1;
    for (int i = 0; i < 200 && left != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = Scalar("SELECT COUNT(*) FROM login_throttle WHERE bucket = ?", {bucket});
    }
    EXPECT_EQ(left, 0);
}

TEST_P(LoginAbuseTest, ReadsAnswerWhileABurstOfLoginsIsHashing) {
    Player reader = NewPlayer();
    // Two network threads give four handler threads; logins hash on two of their own.
    StartWith([](auto& o) { o.hashThreads = 2; });
    constexpr int LOGINS = 48;
    std::atomic<int> done{0};
    std::vector<std::thread> logins;
    std::string pwd = EncryptPassword("secret-pass");
    for (int i = 0; i < LOGINS; ++i) {
        // Unknown names cost a hash as well, and each has its own throttle count.
        std::string body = Qel::Server::FormCodec::Encode({{"username", UniqueName("nobody")}, {"pwd", pwd}});
        logins.emplace_back([this, body, &done] {
            HttpCall("POST", ApiUrl() + "?" + CommonQuery(1101, 0), body);
            done.fetch_add(1);
        });
    }
    // Once logins are coming back the rest are queued: a read now must not wait for them.
    while (done.load() == 0) std::this_thread::yield();
    Json data = Call(2000, {}, &reader);
    int finishedBeforeRead = done.load();
    EXPECT_EQ(data["code"], 1) << data.dump();
    for (auto& t : logins) t.join();
    EXPECT_LT(finishedBeforeRead, LOGINS / 2);
}

// The caller address is shared by every case here, so these run on SQLite only (parallel
// tests share PostgreSQL's per-address counts).
TEST_P(LoginAbuseSqliteTest, AttemptsRefusedByOneLimitCountTowardNoOther) {
    using namespace std::chrono;
    // Counts are per minute: start early in one so that the whole test sees one window.
    auto now = system_clock::now().time_since_epoch();
    if (duration_cast<seconds>(now).count() % 60 > 45) std::this_thread::sleep_for(seconds(16));
    int64_t window = duration_cast<seconds>(system_clock::now().time_since_epoch()).count() / 60 * 60;
    auto addressCount = [&] {
        return Scalar(
            "SELECT COALESCE(MAX(attempts), 0) FROM login_throttle WHERE bucket = ? AND window_start = ?",
            {std::string("addr:127.0.0.1"), window});
    };
    std::string pwd = EncryptPassword("secret-pass");
    std::string wrong = EncryptPassword("wrong-pass");
    Player victim = NewPlayer();
    Player other = NewPlayer();

    // A throttled address guessing on: the account stays open for its owner elsewhere.
    StartServer(false, static_cast<int>(addressCount()) + 3);
    for (int i = 0; i < 14; ++i) {
        Json r = Call(1101, {{"username", victim.name}, {"pwd", wrong}});
        EXPECT_EQ(r["code"], i < 3 ? 0 : 3) << i << " " << r.dump();
    }
    StartServer(false, 100000);
    EXPECT_EQ(Call(1101, {{"username", victim.name}, {"pwd", pwd}})["code"], 1);

    // Guesses refused by the account's limit (5 counted so far: the first login, 3 guesses,
    // the owner's; 10 allowed) leave the
    // address's count alone.
    int64_t before = addressCount();
    StartServer(false, static_cast<int>(before) + 12);
    for (int i = 0; i < 11; ++i) {
        Json r = Call(1101, {{"username", victim.name}, {"pwd", wrong}});
        EXPECT_EQ(r["code"], i < 5 ? 0 : 3) << i << " " << r.dump();
    }
    EXPECT_EQ(addressCount(), before + 5);
    EXPECT_EQ(Call(1101, {{"username", other.name}, {"pwd", pwd}})["code"], 1);
    EXPECT_EQ(Call(1101, {{"username", other.name}, {"pwd", pwd}})["code"], 1);
}

}  // namespace
}  // namespace QelTest
