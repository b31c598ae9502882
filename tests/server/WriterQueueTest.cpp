// The writer queue of the server's database: saves gathered into one commit, a refusal
// inside a batch, a database that stays busy, and stopping with saves queued; through the
// server on both backends, and on a Database of its own where the queue is driven directly.
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "ServerTestSupport.h"
#include "server/store/Database.h"
#include "server/store/Store.h"

namespace QelTest {
namespace {

using Qel::Server::Database;
using Qel::Server::DbTx;
using Qel::Server::PositionRow;
using Qel::Server::Store;

class WriterQueueTest : public ServerTest {
protected:
    // Player ids of their own for each test (PostgreSQL is shared by parallel runs).
    static int64_t FreshUid() {
        static std::atomic<int64_t> next{[] {
            std::random_device rd;
            return int64_t{1500000000} + static_cast<int64_t>(rd() % 400000000);
        }()};
        return next.fetch_add(1);
    }
    static std::optional<PositionRow> PositionOf(Database& db, int64_t uid) {
        std::optional<PositionRow> pos;
        auto st = db.Transact(false, [&](DbTx& tx) -> Eng::Status {
            auto r = Store::GetPosition(tx, uid);
            if (!r.ok()) return Eng::Fail(r.error());
            pos = r.value();
            return {};
        });
        EXPECT_TRUE(st.ok()) << st.error();
        return pos;
    }
    std::shared_ptr<Database> OpenOwn(Qel::Server::DatabaseOptions options = {}) {
        auto db = Database::Open(DatabaseUrl(), options);
        EXPECT_TRUE(db.ok()) << db.error();
        return db.ok() ? db.value() : nullptr;
    }
    // Submits a write that holds the writer inside its batch until the returned promise
    // is set, and returns once the writer is holding; `done` gets that write's outcome.
    static std::promise<void> HoldWriter(Database& db, Database::WriteDone done) {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto holding = std::make_shared<std::promise<void>>();
        auto held = holding->get_future();
        db.SubmitWrite(
            [holding, released, first = true](DbTx&) mutable -> Eng::Status {
                if (first) holding->set_value();
                first = false;
                released.wait();
                return {};
            },
            std::move(done));
        held.wait();
        return release;
    }
    static std::string StoreBody(int conid) {
        return "storeinfo=" +
               Qel::Server::FormCodec::Escape(EncryptData(
                   R"({"title":"","novelid":1010,"chapterid":101,"conid":)" + std::to_string(conid) +
                   R"(,"conindex":0,"index":0,"storeid":0,"bgid":0,"skyid":0,"bgmid":0,"cont":""})"));
    }
};
QEL_SERVER_BACKENDS(WriterQueueTest);

// Collects the outcomes handed to the completions, each of which must come exactly once.
struct Outcomes {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::optional<Eng::Status>> results;
    int calls = 0;
    explicit Outcomes(size_t n) : results(n) {}
    Database::WriteDone For(size_t i) {
        return [this, i](Eng::Status st) {
            std::lock_guard lock(m);
            EXPECT_FALSE(results[i].has_value()) << "write " << i << " answered twice";
            results[i] = std::move(st);
            ++calls;
            cv.notify_all();
        };
    }
    bool WaitAll(std::chrono::seconds limit) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, limit, [&] { return calls >= static_cast<int>(results.size()); });
    }
};

// Thirty writes wait behind a held one and go into one commit; the odd ones write and then
// refuse, which undoes their own statements and nothing of the others'.
TEST_P(WriterQueueTest, RefusedWriteInABatchUndoesOnlyItself) {
    Qel::Server::DatabaseOptions options;
    options.writerThreads = 1;  // the thirty wait for the one writer
    auto db = OpenOwn(options);
    ASSERT_TRUE(db);
    constexpr size_t N = 30;
    Outcomes out(N + 1);
    std::promise<void> release = HoldWriter(*db, out.For(N));
    std::vector<int64_t> uids;
    for (size_t i = 0; i < N; ++i) {
        int64_t uid = FreshUid();
        uids.push_back(uid);
        db->SubmitWrite(
            [uid, i](DbTx& tx) -> Eng::Status {
                auto st = Store::SetPosition(tx, uid, PositionRow{101, 1001 + static_cast<int>(i % 6)}, 1);
                if (!st.ok()) return st;
                return i % 2 ? Eng::Fail("refused after writing") : Eng::Status{};
            },
            out.For(i));
    }
    auto before = db->Stats();
    release.set_value();
    ASSERT_TRUE(out.WaitAll(std::chrono::seconds(20)));
    auto after = db->Stats();
    // The held write's commit, then one for the thirty that waited behind it.
    EXPECT_EQ(after.commits - before.commits, 2u) << "the thirty waiting writes share one commit";
    EXPECT_EQ(after.writes - before.writes, N + 1);
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE("write " + std::to_string(i));
        ASSERT_TRUE(out.results[i].has_value());
        EXPECT_EQ(out.results[i]->ok(), i % 2 == 0);
        auto pos = PositionOf(*db, uids[i]);
        EXPECT_EQ(pos.has_value(), i % 2 == 0);
        if (pos) {
            EXPECT_EQ(pos->conid, 1001 + static_cast<int>(i % 6));
        }
    }
}

// Writes of one statement run without savepoints; when one of them fails, the batch runs
// again with a savepoint each, and only that write fails. One that refuses (writing
// nothing) refuses alone.
TEST_P(WriterQueueTest, FailingOneStatementWriteFailsAloneInItsBatch) {
    Qel::Server::DatabaseOptions options;
    options.writerThreads = 1;
    auto db = OpenOwn(options);
    ASSERT_TRUE(db);
    constexpr size_t N = 12;
    Outcomes out(N + 1);
    std::promise<void> release = HoldWriter(*db, out.For(N));
    std::vector<int64_t> uids;
    for (size_t i = 0; i < N; ++i) {
        int64_t uid = FreshUid();
        uids.push_back(uid);
        db->SubmitWrite(
            [uid, i](DbTx& tx) -> Eng::Status {
                if (i == 5)
                    return tx.Run("INSERT INTO no_such_table (uid) VALUES (?)", {uid}).ok()
                               ? Eng::Status{}
                               : Eng::Fail("failed");
                if (i == 8) return Eng::Fail("refused without writing");
                return Store::SetPosition(tx, uid, PositionRow{101, 1003}, 1);
            },
            out.For(i), 0, uid, /*oneStatement=*/true);
    }
    release.set_value();
    ASSERT_TRUE(out.WaitAll(std::chrono::seconds(20)));
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE("write " + std::to_string(i));
        ASSERT_TRUE(out.results[i].has_value());
        EXPECT_EQ(out.results[i]->ok(), i != 5 && i != 8);
        if (i == 5) {
            EXPECT_EQ(out.results[i]->error(), "storage unavailable, please retry");
        }
        if (i == 8) {
            EXPECT_EQ(out.results[i]->error(), "refused without writing");
        }
        EXPECT_EQ(PositionOf(*db, uids[i]).has_value(), i != 5 && i != 8);
    }
}

// Saves sent while another transaction holds what they write are queued; the server is
// stopped meanwhile, the hold ends, and every save is answered (none cut off) and stored.
TEST_P(WriterQueueTest, StopCompletesTheQueuedSaves) {
    constexpr int PLAYERS = 6;
    std::vector<Player> players;
    for (int i = 0; i < PLAYERS; ++i) {
        players.push_back(NewPlayer());
        ASSERT_EQ(Call(2100, {}, &players.back())["code"], 1);
        // A first save through the worker makes the session trusted, so the next one queues
        // without a thread.
        ASSERT_EQ(Call(2130, {{"storeinfo", ""}}, &players.back())["code"], 0);
    }
    auto holder = OpenOwn();
    ASSERT_TRUE(holder);
    std::promise<void> held;
    std::promise<void> release;
    std::thread hold([&] {
        auto st = holder->Transact(true, [&](DbTx& tx) -> Eng::Status {
            if (holder->IsPostgres()) {
                for (const auto& p : players) {
                    auto r = tx.Run("SELECT uid FROM positions WHERE uid = ? FOR UPDATE", {p.uid});
                    if (!r.ok()) return Eng::Fail(r.error());
                }
            }
            held.set_value();
            release.get_future().wait();
            return {};
        });
        EXPECT_TRUE(st.ok()) << st.error();
    });
    held.get_future().wait();
    std::vector<HttpReply> replies(PLAYERS);
    std::vector<std::thread> savers;
    for (int i = 0; i < PLAYERS; ++i) {
        savers.emplace_back([&, i] {
            replies[i] = HttpCall("POST", ApiUrl() + "?" + CommonQuery(2130, players[i].uid), StoreBody(1004),
                                  {"Authorization: Bearer " + players[i].token});
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the saves reach the queue
    std::thread stopper([&] { mServer->Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    release.set_value();
    hold.join();
    stopper.join();
    for (auto& t : savers) t.join();
    for (int i = 0; i < PLAYERS; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        EXPECT_EQ(replies[i].status, 200) << "a queued save was cut off at stop";
        EXPECT_EQ(replies[i].Envelope()["code"], 1) << replies[i].body;
        auto pos = PositionOf(*holder, players[i].uid);
        ASSERT_TRUE(pos.has_value());
        EXPECT_EQ(pos->conid, 1004);
    }
    holder.reset();
    StartServer();
}

// SQLite only: another connection holds the write lock for longer than the writer waits.
class SqliteWriterQueueTest : public WriterQueueTest {};
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteWriterQueueTest, ::testing::Values(std::string("sqlite")),
                         [](const auto& info) { return info.param; });

// Holds the write lock of `url`'s file from another connection until released.
struct WriteLockHolder {
    std::shared_ptr<Database> db;
    std::promise<void> held, release;
    std::thread thread;
    explicit WriteLockHolder(std::shared_ptr<Database> d) : db(std::move(d)) {
        thread = std::thread([this] {
            auto st = db->Transact(true, [&](DbTx&) -> Eng::Status {
                held.set_value();
                release.get_future().wait();
                return {};
            });
            EXPECT_TRUE(st.ok()) << st.error();
        });
        held.get_future().wait();
    }
    void Release() {
        if (!thread.joinable()) return;
        release.set_value();
        thread.join();
    }
    ~WriteLockHolder() { Release(); }
};

// A batch the database keeps refusing answers a failure to each of its writes, loses none
// that was answered before, and the queue works again once the database does.
TEST_P(SqliteWriterQueueTest, BusyDatabaseFailsEachWriteOfTheBatchAndKeepsTheAcknowledged) {
    Qel::Server::DatabaseOptions options;
    options.sqliteBusyMs = 20;
    auto db = OpenOwn(options);
    ASSERT_TRUE(db);
    constexpr size_t N = 12;
    std::vector<int64_t> uids;
    for (size_t i = 0; i < 2 * N; ++i) uids.push_back(FreshUid());
    auto write = [&](size_t i, int conid) {
        return [uid = uids[i], conid](DbTx& tx) {
            return Store::SetPosition(tx, uid, PositionRow{101, conid}, 1);
        };
    };
    Outcomes first(N);
    for (size_t i = 0; i < N; ++i) db->SubmitWrite(write(i, 1002), first.For(i));
    ASSERT_TRUE(first.WaitAll(std::chrono::seconds(20)));
    for (auto& r : first.results) ASSERT_TRUE(r->ok()) << r->error();

    auto holder = std::make_unique<WriteLockHolder>(OpenOwn());
    Outcomes busy(2 * N);
    for (size_t i = 0; i < 2 * N; ++i) db->SubmitWrite(write(i, 1005), busy.For(i));
    ASSERT_TRUE(busy.WaitAll(std::chrono::seconds(20)));
    for (size_t i = 0; i < 2 * N; ++i) {
        ASSERT_FALSE(busy.results[i]->ok()) << "write " << i;
        EXPECT_EQ(busy.results[i]->error(), "storage unavailable, please retry");
    }
    holder->Release();
    for (size_t i = 0; i < 2 * N; ++i) {
        auto pos = PositionOf(*db, uids[i]);
        EXPECT_EQ(pos.has_value(), i < N) << "write " << i;
        if (pos) {
            EXPECT_EQ(pos->conid, 1002) << "an acknowledged save was overwritten by a failed one";
        }
    }
    Outcomes again(1);
    db->SubmitWrite(write(2 * N - 1, 1006), again.For(0));
    ASSERT_TRUE(again.WaitAll(std::chrono::seconds(20)));
    EXPECT_TRUE(again.results[0]->ok());
    EXPECT_EQ(PositionOf(*db, uids[2 * N - 1])->conid, 1006);
}

// Stopping while the database takes nothing: every queued write is refused once its grace
// has passed (none left unanswered), and writes after the stop are refused at once.
TEST_P(SqliteWriterQueueTest, FinishWritesRefusesWhatTheDatabaseDidNotTakeInTime) {
    Qel::Server::DatabaseOptions options;
    options.sqliteBusyMs = 20;
    options.writerBatchWrites = 4;  // several batches wait
    auto db = OpenOwn(options);
    ASSERT_TRUE(db);
    WriteLockHolder holder(OpenOwn());
    constexpr size_t N = 20;
    Outcomes out(N);
    for (size_t i = 0; i < N; ++i) {
        db->SubmitWrite(
            [uid = FreshUid()](DbTx& tx) {
                return Store::SetPosition(tx, uid, PositionRow{101, 1001}, 1);
            },
            out.For(i));
    }
    db->FinishWrites(std::chrono::milliseconds(100));
    EXPECT_EQ(out.calls, static_cast<int>(N)) << "FinishWrites returned with writes unanswered";
    for (auto& r : out.results) EXPECT_FALSE(r.has_value() && r->ok());
    Outcomes late(1);
    db->SubmitWrite([](DbTx&) { return Eng::Status{}; }, late.For(0));
    ASSERT_TRUE(late.results[0].has_value());
    EXPECT_FALSE(late.results[0]->ok());
    holder.Release();
}

}  // namespace
}  // namespace QelTest
