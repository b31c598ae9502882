// Connection pool, retried transactions and schema migrations of the server's database.
#include "server/store/Database.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include <spdlog/spdlog.h>

#include "server/store/PgConnection.h"
#include "server/store/SqliteConnection.h"

namespace Qel::Server {
namespace {

// Shared by Read, Transact and RunBatch. Each attempt runs the caller's body again from the start,
// so a body must be repeatable: it should reset its outputs and leave outside effects until the
// call has returned.
constexpr int MAX_ATTEMPTS = 6;

// The schema, one entry per version. Applied in order at start; a version is never edited
// once released, later changes add a new entry. Only portable SQL: no sequences, triggers
// or backend-specific types; every player table is keyed by uid first.
const std::vector<const char*> MIGRATIONS = {
    // 1: accounts, sessions, login throttling, reading state.
    R"SQL(
CREATE TABLE IF NOT EXISTS users (
  uid BIGINT NOT NULL PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  pwhash TEXT NOT NULL,
  nickname TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS external_logins (
  provider TEXT NOT NULL,
  openid TEXT NOT NULL,
  uid BIGINT NOT NULL,
  PRIMARY KEY (provider, openid)
);
CREATE TABLE IF NOT EXISTS sessions (
  uid BIGINT NOT NULL,
  token_hash TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  last_used BIGINT NOT NULL,
  PRIMARY KEY (uid, token_hash)
);
CREATE TABLE IF NOT EXISTS login_throttle (
  bucket TEXT NOT NULL,
  window_start BIGINT NOT NULL,
  attempts INTEGER NOT NULL,
  PRIMARY KEY (bucket, window_start)
);
CREATE TABLE IF NOT EXISTS positions (
  uid BIGINT NOT NULL PRIMARY KEY,
  chapterid INTEGER NOT NULL,
  conid INTEGER NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS opened_chapters (
  uid BIGINT NOT NULL,
  chapterid INTEGER NOT NULL,
  complete INTEGER NOT NULL,
  PRIMARY KEY (uid, chapterid)
);
CREATE TABLE IF NOT EXISTS choices (
  uid BIGINT NOT NULL,
  conid INTEGER NOT NULL,
  opid INTEGER NOT NULL,
  chapterid INTEGER NOT NULL,
  opchapterid INTEGER NOT NULL,
  chosen_at BIGINT NOT NULL,
  PRIMARY KEY (uid, conid, opid)
);
CREATE TABLE IF NOT EXISTS endings (
  uid BIGINT NOT NULL,
  chapterid INTEGER NOT NULL,
  reached_at BIGINT NOT NULL,
  PRIMARY KEY (uid, chapterid)
);
CREATE TABLE IF NOT EXISTS unlocked_roles (
  uid BIGINT NOT NULL,
  roleid INTEGER NOT NULL,
  PRIMARY KEY (uid, roleid)
);
CREATE TABLE IF NOT EXISTS role_names (
  uid BIGINT NOT NULL,
  roleid INTEGER NOT NULL,
  rolename TEXT NOT NULL,
  PRIMARY KEY (uid, roleid)
);
CREATE TABLE IF NOT EXISTS collected_props (
  uid BIGINT NOT NULL,
  proid INTEGER NOT NULL,
  sceneid INTEGER NOT NULL,
  collected_at BIGINT NOT NULL,
  PRIMARY KEY (uid, proid)
);
)SQL",
    // 2: account names match without regard to ASCII case. Each lower-case name key belongs
    // to one account; of accounts registered before that differ only in case, the one with
    // the lowest uid takes the key (the others keep logging in by their exact spelling).
    R"SQL(
CREATE TABLE IF NOT EXISTS user_name_keys (
  name_key TEXT NOT NULL PRIMARY KEY,
  uid BIGINT NOT NULL
);
INSERT INTO user_name_keys (name_key, uid)
  SELECT LOWER(username), MIN(uid) FROM users WHERE username NOT LIKE '~%' GROUP BY LOWER(username)
  ON CONFLICT DO NOTHING;
)SQL",
};

}  // namespace

// The failure is remembered here as well as returned, so the code around a body can tell a
// database failure from a refusal of the body's own, even when the body returns a different error
// text. A later failure replaces the text, and the flag is not cleared for the life of the DbTx.
Eng::Result<SqlRows> DbTx::Run(std::string_view sql, const SqlParams& params) {
    auto r = mConn.Run(sql, params);
    if (!r.ok()) {
        mDbFailed = true;
        mFailure = r.error();
    }
    return r;
}

// A version is its position in MIGRATIONS plus one: with two entries the latest is 2, and Migrate
// takes version 2 from index 1. Reordering or removing entries would therefore renumber databases
// that already exist.
int Database::LatestSchemaVersion() {
    return static_cast<int>(MIGRATIONS.size());
}

// The threads start last, after the schema is in place, so every earlier return destroys a
// Database that has none to join. They hold a raw pointer rather than a shared one: they do not
// keep the object alive, and the destructor must join them.
Eng::Result<std::shared_ptr<Database>> Database::Open(const std::string& url, DatabaseOptions options) {
    // Ids begin at 1, so the owner value 0 of an unused thread connection in Read matches no
    // database. An id also stays unique where the address of a destroyed Database could be used
    // again.
    static std::atomic<uint64_t> opened{0};
    std::shared_ptr<Database> db(new Database());
    db->mId = ++opened;
    db->mOptions = options;
    db->mUrl = url;
    if (url.rfind("sqlite:", 0) == 0) {
        // The prefix has seven characters: "sqlite:/tmp/a.db" leaves "/tmp/a.db".
        db->mSqlitePath = url.substr(7);
        if (db->mSqlitePath.empty()) return Eng::Fail("sqlite: needs a file path");
    } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        db->mPostgres = true;
    } else {
        return Eng::Fail("unknown database URL (use sqlite:PATH or postgresql://...)");
    }
    auto first = db->Connect();
    if (!first.ok()) return Eng::Fail(first.error());
    // Connect does not count what it opens, so this first connection is entered by hand. Without
    // it the pool would open one more than maxConnections, and the count would be wrong once this
    // one is dropped.
    db->mOpen = 1;
    db->mIdle.push_back(std::move(first.value()));
    // Processes starting together may race on creating the same tables; the loser sees the
    // winner's schema on the next round.
    auto st = db->Migrate();
    // Up to three further rounds, after pauses of 100, 200 and 300 ms. Versions recorded in an
    // earlier round are found and skipped.
    for (int round = 1; !st.ok() && round < 4; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * round));
        st = db->Migrate();
    }
    if (!st.ok()) return Eng::Fail(st.error());
    if (!db->mPostgres) db->mCheckpointer = std::thread([raw = db.get()] { raw->CheckpointLoop(); });
    // SQLite admits one writer at a time, so a second thread there would mostly wait for the
    // first; PostgreSQL can run two batches side by side.
    int writers = options.writerThreads > 0 ? options.writerThreads : db->mPostgres ? 2 : 1;
    for (int i = 0; i < writers; ++i) db->mWriters.emplace_back([raw = db.get()] { raw->WriterLoop(); });
    return db;
}

// Writes are drained before the checkpointer is told to stop, so its last checkpoint comes after
// the last commit. FinishWrites must precede the joins, since a writer leaves its loop only once
// the queue is closed and empty.
Database::~Database() {
    if (!mWriters.empty()) {
        FinishWrites();
        for (auto& w : mWriters) w.join();
    }
    if (mCheckpointer.joinable()) {
        {
            // The flag changes under the mutex that CheckpointLoop waits with, so the change
            // cannot fall between its test of the flag and its sleep.
            std::lock_guard lock(mStopMutex);
            mStopping = true;
        }
        mStopSignal.notify_all();
        mCheckpointer.join();
    }
}

// Works on a connection of its own, outside the pool, about once a second until the destructor
// sets mStopping. If that connection cannot be opened the thread just ends; the database stays
// usable and the thread can still be joined.
void Database::CheckpointLoop() {
    auto conn = SqliteConnection::Open(mSqlitePath, mOptions.sqliteSynchronousFull);
    if (!conn.ok()) {
        spdlog::error("database checkpoints: {}", conn.error());
        return;
    }
    std::unique_lock lock(mStopMutex);
    for (;;) {
        // Gives the value of mStopping: false after a second without a stop, true as soon as one
        // is asked. A stop requested during the checkpoint below is seen at once on the next pass,
        // because the flag is tested before sleeping.
        bool stop = mStopSignal.wait_for(lock, std::chrono::seconds(1), [this] { return mStopping; });
        lock.unlock();
        // PASSIVE never waits for readers or writers; what it cannot copy now waits for the next round.
        auto st = conn.value()->Run(
            stop ? "PRAGMA wal_checkpoint(TRUNCATE)" : "PRAGMA wal_checkpoint(PASSIVE)", {});
        // A busy database is ordinary here and the next round tries again, so only other failures
        // are reported.
        if (!st.ok() && !conn.value()->LastFailureRetryable())
            spdlog::warn("database checkpoint: {}", st.error());
        lock.lock();
        if (stop) return;
    }
}

// Touches neither mOpen nor the mutex. Acquire counts its connections itself; the SQLite reader
// connections in Read and the writers' own come straight from here and so do not count towards
// maxConnections.
Eng::Result<std::unique_ptr<DbConnection>> Database::Connect() {
    if (mPostgres) {
        auto c = PgConnection::Open(mUrl);
        if (!c.ok()) return Eng::Fail(c.error());
        return std::unique_ptr<DbConnection>(std::move(c.value()));
    }
    auto c = SqliteConnection::Open(mSqlitePath, mOptions.sqliteSynchronousFull, mOptions.sqliteBusyMs);
    if (!c.ok()) return Eng::Fail(c.error());
    return std::unique_ptr<DbConnection>(std::move(c.value()));
}

// Takes the connection released last, else opens one while below the limit, else waits without a
// time limit. Null comes back only when connecting failed, with the reason in `error`. A thread
// should not ask for a second connection while it holds one: with the pool full it could wait for
// itself.
std::unique_ptr<DbConnection> Database::Acquire(std::string& error) {
    std::unique_lock lock(mMutex);
    for (;;) {
        if (!mIdle.empty()) {
            auto c = std::move(mIdle.back());
            mIdle.pop_back();
            return c;
        }
        if (mOpen < mOptions.maxConnections) {
            // The place is taken before the lock is dropped, so that callers connecting at the
            // same time cannot pass the limit together, while the slow connect holds up nobody
            // else. A failed connect gives the place back.
            ++mOpen;
            lock.unlock();
            auto c = Connect();
            if (c.ok()) return std::move(c.value());
            lock.lock();
            --mOpen;
            error = c.error();
            return nullptr;
        }
        mFreed.wait(lock);
    }
}

// A broken connection is not pooled: its place is freed and the object is destroyed on return.
// Either way one waiter can go on, with this connection or by opening a new one.
void Database::Release(std::unique_ptr<DbConnection> conn) {
    std::lock_guard lock(mMutex);
    if (conn && conn->Healthy()) {
        mIdle.push_back(std::move(conn));
    } else {
        --mOpen;
    }
    mFreed.notify_one();
}

// Keeps an outage from flooding the log. If the same failure comes 50 times within a second, the
// first is written and 49 are counted; the next one after that second is written as "50 times
// since the last report". A different failure first reports the count still held for the old one.
void Database::LogFailure(std::string_view text) {
    // PostgreSQL's messages run over several lines (statement, position, hint): one line here.
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // The ten characters removed are the prefix that the log formats below add again.
    if (line.rfind("database: ", 0) == 0) line.erase(0, 10);
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mLogMutex);
    // mLastLogged moves only when a line is written, so a steady stream of one failure still
    // yields about a line a second.
    if (line == mLastFailure && now - mLastLogged < std::chrono::seconds(1)) {
        ++mRepeats;
        return;
    }
    if (line == mLastFailure) {
        spdlog::error("database: {} ({} times since the last report)", line, mRepeats + 1);
    } else {
        if (mRepeats > 0) spdlog::error("database: {} ({} more times)", mLastFailure, mRepeats);
        spdlog::error("database: {}", line);
    }
    mLastFailure = std::move(line);
    mLastLogged = now;
    mRepeats = 0;
}

// On PostgreSQL the statements of one body may see different states of the data, since no
// transaction joins them; on SQLite they run in one read transaction and see a single snapshot. A
// refusal by the body itself is returned unchanged and not retried, while database failures become
// a general text and their details go to the log.
Eng::Status Database::Read(const std::function<Eng::Status(DbTx&)>& body) {
    if (mPostgres) {
        // Each statement on its own (no BEGIN and COMMIT round trips), on a pooled connection.
        std::string lastDbError;
        for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
            auto conn = Acquire(lastDbError);
            if (!conn) break;
            DbTx tx(*conn);
            Eng::Status result = body(tx);
            bool failed = tx.DatabaseFailed();
            // Asked before Release, because afterwards another thread may be running statements on
            // this connection.
            bool retryable = failed && conn->LastFailureRetryable();
            if (failed) lastDbError = std::string(tx.FailureText());
            Release(std::move(conn));
            if (!failed) return result;
            if (!retryable) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
        }
        LogFailure(lastDbError);
        return Eng::Fail("storage unavailable, please retry");
    }
    // One connection per thread, for the last database the thread read from.
    struct ThreadConnection {
        uint64_t owner = 0;
        std::unique_ptr<DbConnection> conn;
    };
    // Lives until the thread ends or reads from another database. A thread that alternates between
    // two databases reconnects at each change.
    static thread_local ThreadConnection mine;
    std::string lastDbError;
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
        if (mine.owner != mId || !mine.conn || !mine.conn->Healthy()) {
            mine.conn.reset();
            auto c = Connect();
            if (!c.ok()) {
                LogFailure(c.error());
                return Eng::Fail("storage unavailable, please retry");
            }
            mine.conn = std::move(c.value());
            mine.owner = mId;
        }
        DbConnection& conn = *mine.conn;
        auto begun = conn.Begin(false);
        if (begun.ok()) {
            DbTx tx(conn);
            Eng::Status result = body(tx);
            if (!tx.DatabaseFailed()) {
                // Reached also when the body refused: the transaction was only for reading, so
                // there is nothing to undo.
                auto done = conn.Commit();
                if (done.ok()) return result;
                lastDbError = done.error();
            } else {
                lastDbError = std::string(tx.FailureText());
            }
        } else {
            lastDbError = begun.error();
        }
        // Taken before Rollback, so that the answer concerns the failure above and not the
        // rollback.
        bool retryable = conn.LastFailureRetryable();
        conn.Rollback();
        if (!retryable) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
    }
    LogFailure(lastDbError);
    return Eng::Fail("storage unavailable, please retry");
}

// Runs the body on a pooled connection and commits if it succeeds. A refusal by the body is rolled
// back and returned with its own text; a conflict is rolled back and the body run again; other
// database failures are logged and end the call.
Eng::Status Database::Transact(bool write, const std::function<Eng::Status(DbTx&)>& body) {
    static thread_local std::minstd_rand rng(std::random_device{}());
    std::string lastDbError;
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
        std::string connectError;
        auto conn = Acquire(connectError);
        if (!conn) {
            LogFailure(connectError);
            return Eng::Fail("storage unavailable, please retry");
        }
        Eng::Status result;
        bool retryable = false;
        auto begun = conn->Begin(write);
        if (!begun.ok()) {
            lastDbError = begun.error();
            retryable = conn->LastFailureRetryable();
            result = Eng::Fail("storage unavailable, please retry");
        } else {
            DbTx tx(*conn);
            result = body(tx);
            if (result.ok()) {
                auto committed = conn->Commit();
                if (committed.ok()) {
                    Release(std::move(conn));
                    return {};
                }
                lastDbError = committed.error();
                retryable = conn->LastFailureRetryable();
                result = Eng::Fail("storage unavailable, please retry");
            } else if (tx.DatabaseFailed()) {
                lastDbError = std::string(tx.FailureText());
                retryable = conn->LastFailureRetryable();
                result = Eng::Fail("storage unavailable, please retry");
            }
            conn->Rollback();
        }
        // Returned before the pause below, so that other threads can use the connection meanwhile.
        Release(std::move(conn));
        if (result.ok()) return result;
        if (lastDbError.empty()) return result;  // the body refused: not a database failure
        if (!retryable || attempt == MAX_ATTEMPTS) {
            LogFailure(lastDbError);
            return result;
        }
        // The random part keeps transactions that collided from colliding again in step. The range
        // grows with the attempt: 1 to 5 ms after the first, 1 to 15 ms after the third.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + rng() % (5 * attempt)));
        // An empty text marks a refusal by the body. If this conflict's text stayed, a refusal on
        // the next attempt would be taken for a database failure.
        lastDbError.clear();
    }
    return Eng::Fail("storage unavailable, please retry");
}

// `done` runs on a writer thread once the batch is decided, or right here on the caller's thread
// when the queue is closed. In both cases mWriteMutex is not held, so it may submit further
// writes.
void Database::SubmitWrite(WriteBody body, WriteDone done, size_t bytes, int64_t order, bool oneStatement) {
    {
        std::lock_guard lock(mWriteMutex);
        if (!mWritesClosed) {
            mWriteQueue.push_back(QueuedWrite{std::move(body), std::move(done), bytes, order, oneStatement});
            // When all writers are busy no wake-up is needed: each looks at the queue again before
            // it sleeps. Writes arriving meanwhile gather and form the next batch.
            if (mWritersBusy < static_cast<int>(mWriters.size())) mWriteQueued.notify_one();
            return;
        }
    }
    done(Eng::Fail("server stopping, please retry"));
}

// Blocks until the batch holding this write is decided, which is why the callback may refer to
// locals. It must not be called from a write body or completion: with a single writer, that thread
// would wait for itself.
Eng::Status Database::TransactGrouped(const WriteBody& body) {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Eng::Status> result;
    SubmitWrite(body, [&](Eng::Status st) {
        std::lock_guard lock(m);
        result = std::move(st);
        // Signalled with the mutex held: otherwise the waiter could wake, return and destroy `cv`
        // while this call still uses it.
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return result.has_value(); });
    return *result;
}

// The first call closes the queue and fixes the cutoff; later calls only wait, and their `grace`
// has no effect. Waiting writes are still saved until the cutoff and refused after it. On return
// the completions have run too, since a writer counts as busy until they are done.
void Database::FinishWrites(std::chrono::milliseconds grace) {
    std::unique_lock lock(mWriteMutex);
    if (!mWritesClosed) {
        mWritesClosed = true;
        mWriteCutoff = std::chrono::steady_clock::now() + grace;
        mWriteQueued.notify_all();
    }
    mWritesIdle.wait(lock, [this] { return mWriteQueue.empty() && mWritersBusy == 0; });
}

WriterStats Database::Stats() const {
    std::lock_guard lock(mWriteMutex);
    return mStats;
}

// Gathers what is queued into a batch, runs it without the lock and repeats. Closing the queue
// does not end the loop until it is empty, and the connection is kept from batch to batch.
void Database::WriterLoop() {
    std::unique_ptr<DbConnection> conn;  // this writer's own
    std::unique_lock lock(mWriteMutex);
    for (;;) {
        mWriteQueued.wait(lock, [this] { return !mWriteQueue.empty() || mWritesClosed; });
        if (mWriteQueue.empty()) {
            if (mWritersBusy == 0) mWritesIdle.notify_all();
            return;  // closed and drained
        }
        std::vector<QueuedWrite> batch;
        if (mWritesClosed && std::chrono::steady_clock::now() >= mWriteCutoff) {
            // Out of time while stopping: every write still waiting is refused, none dropped.
            for (auto& w : mWriteQueue) batch.push_back(std::move(w));
            mWriteQueue.clear();
            // Counted as busy while the refusals are delivered; with the queue already cleared,
            // FinishWrites would otherwise return before they were.
            ++mWritersBusy;
            lock.unlock();
            for (auto& w : batch) w.done(Eng::Fail("server stopping, please retry"));
            lock.lock();
            mStats.failed += batch.size();
            if (--mWritersBusy == 0 && mWriteQueue.empty()) mWritesIdle.notify_all();
            continue;
        }
        size_t bytes = 0;
        // The first write is taken whatever its size, or one above the limit would block the queue
        // for good. With a limit of 1000 bytes and writes of 600, 300 and 200, the batch takes the
        // first two (900) and leaves the third for the next.
        while (!mWriteQueue.empty() && batch.size() < mOptions.writerBatchWrites &&
               (batch.empty() || bytes + mWriteQueue.front().bytes <= mOptions.writerBatchBytes)) {
            bytes += mWriteQueue.front().bytes;
            batch.push_back(std::move(mWriteQueue.front()));
            mWriteQueue.pop_front();
        }
        ++mWritersBusy;
        lock.unlock();
        // Sorts within this batch alone, and equal keys keep the order of submission: keys 7, 3, 7
        // run as 3, 7, 7 with the two sevens as they came.
        std::stable_sort(batch.begin(), batch.end(),
                         [](const QueuedWrite& a, const QueuedWrite& b) { return a.order < b.order; });
        RunBatch(conn, batch);
        lock.lock();
        if (--mWritersBusy == 0 && mWriteQueue.empty()) mWritesIdle.notify_all();
    }
}

// Runs the batch in one transaction, so many writes share one commit. The statuses in `results`
// are provisional until that commit succeeds, and completions are called only after the outcome is
// final. A conflict or lost connection repeats the whole batch, bodies included.
void Database::RunBatch(std::unique_ptr<DbConnection>& writerConn, std::vector<QueuedWrite>& batch) {
    static const std::string UNAVAILABLE = "storage unavailable, please retry";
    std::vector<Eng::Status> results(batch.size());
    std::string lastDbError;
    bool committed = false;
    std::minstd_rand rng(std::random_device{}());
    bool guardAll = false;  // every write in a savepoint, one-statement writes too
    for (int attempt = 1; attempt <= MAX_ATTEMPTS && !committed; ++attempt) {
        // Starts true so that a failed connect, which sets no verdict of its own, is tried again.
        bool retryable = true;
        bool regroup = false;  // run again at once with guardAll
        // Empty also means that nothing has failed the batch so far; the loop over the writes and
        // the commit both test for it.
        lastDbError.clear();
        if (!writerConn || !writerConn->Healthy()) {
            auto c = Connect();
            if (c.ok()) {
                writerConn = std::move(c.value());
            } else {
                writerConn.reset();
                lastDbError = c.error();
            }
        }
        if (writerConn) {
            DbConnection& conn = *writerConn;
            auto begun = conn.Begin(true);
            if (!begun.ok()) {
                lastDbError = begun.error();
                // A lost connection counts as retryable because the next attempt opens a new one.
                retryable = conn.LastFailureRetryable() || !conn.Healthy();
            } else {
                for (size_t i = 0; i < batch.size() && lastDbError.empty(); ++i) {
                    // Without a savepoint nothing undoes this write alone. Such a body must run no
                    // more than one statement, and must not report a refusal after that statement
                    // has changed something, as the change would be committed with the batch.
                    if (batch[i].oneStatement && !guardAll) {
                        // One statement applies whole or not at all: no savepoint round trips.
                        DbTx tx(conn);
                        Eng::Status st = batch[i].body(tx);
                        if (tx.DatabaseFailed()) {
                            lastDbError = std::string(tx.FailureText());
                            retryable = true;
                            // Anything but a conflict: the batch again, every write in its own
                            // savepoint, so that the failing write fails alone.
                            if (!conn.LastFailureRetryable() && conn.Healthy()) guardAll = regroup = true;
                            break;
                        }
                        results[i] = std::move(st);
                        continue;
                    }
                    if (auto sp = conn.Run("SAVEPOINT queued", {}); !sp.ok()) {
                        lastDbError = sp.error();
                        retryable = conn.LastFailureRetryable() || !conn.Healthy();
                        break;
                    }
                    DbTx tx(conn);
                    Eng::Status st = batch[i].body(tx);
                    if (tx.DatabaseFailed()) {
                        // A lost connection or a conflict fails the whole batch (it is retried);
                        // any other failure of this body's statements fails only this write.
                        if (conn.LastFailureRetryable() || !conn.Healthy()) {
                            lastDbError = std::string(tx.FailureText());
                            retryable = true;
                            break;
                        }
                        // The database's own message goes to the log; the submitter gets only the
                        // general text, and the other writes of the batch carry on.
                        LogFailure(tx.FailureText());
                        st = Eng::Fail(UNAVAILABLE);
                    }
                    // ROLLBACK TO undoes the write's statements but leaves the savepoint open, so
                    // a failed write needs the RELEASE as well. This way the name is free again
                    // for the next write.
                    const char* end = st.ok() ? "RELEASE SAVEPOINT queued" : "ROLLBACK TO SAVEPOINT queued";
                    bool ended =
                        conn.Run(end, {}).ok() && (st.ok() || conn.Run("RELEASE SAVEPOINT queued", {}).ok());
                    if (!ended) {
                        lastDbError = "savepoint release failed";
                        retryable = conn.LastFailureRetryable() || !conn.Healthy();
                        break;
                    }
                    results[i] = std::move(st);
                }
                if (lastDbError.empty()) {
                    auto c = conn.Commit();
                    if (c.ok()) {
                        committed = true;
                        break;
                    }
                    lastDbError = c.error();
                    retryable = conn.LastFailureRetryable() || !conn.Healthy();
                }
                conn.Rollback();
            }
        }
        // FinishWrites may set the cutoff while a batch is being retried; past it no new attempt
        // starts, so stopping is not held up by further retries.
        bool outOfTime = false;
        {
            std::lock_guard lock(mWriteMutex);
            outOfTime = mWritesClosed && std::chrono::steady_clock::now() >= mWriteCutoff;
        }
        if (regroup && !outOfTime) {
            // Balances the loop's increment. It happens at most once per batch, since guardAll
            // stays true and the branch that asks for a regroup is then no longer taken.
            --attempt;  // not a conflict: no pause, no attempt used
            continue;
        }
        if (!retryable || outOfTime || attempt == MAX_ATTEMPTS) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + rng() % (5 * attempt)));
    }
    if (!committed) {
        LogFailure("writes not saved: " + lastDbError);
        // Nothing was committed, so even writes whose bodies succeeded are reported as failed.
        for (auto& r : results) r = Eng::Fail(UNAVAILABLE);
    }
    {
        std::lock_guard lock(mWriteMutex);
        if (committed) {
            ++mStats.commits;
            // Counts the batch as a whole: if one of 20 writes was refused on its own and the rest
            // committed, this still adds 20 and `failed` stays as it was.
            mStats.writes += batch.size();
        } else {
            mStats.failed += batch.size();
        }
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        // A completion that throws must not keep the remaining submitters from getting their
        // answers, nor end the writer thread.
        try {
            batch[i].done(std::move(results[i]));
        } catch (const std::exception& e) {
            spdlog::error("database: a write's completion failed: {}", e.what());
        }
    }
}

// Brings the schema up one version at a time and stops at the first failure, leaving the versions
// before it in place. Open calls it before any thread uses the database.
Eng::Status Database::Migrate() {
    std::string error;
    auto conn = Acquire(error);
    if (!conn) return Eng::Fail(error);
    auto st = conn->RunScript(
        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL PRIMARY KEY, applied_at BIGINT "
        "NOT "
        "NULL)");
    if (!st.ok()) {
        Release(std::move(conn));
        return Eng::Fail("schema: " + st.error());
    }
    // Given back before the loop because Transact takes a connection itself; with a pool of one,
    // keeping this one would make it wait forever.
    Release(std::move(conn));
    for (int version = 1; version <= LatestSchemaVersion(); ++version) {
        bool applied = false;
        // Several processes may start at once: each applies a missing version in a
        // transaction, and the primary key of schema_version lets only one record it.
        auto done = Transact(true, [&](DbTx& tx) -> Eng::Status {
            auto rows = tx.Run("SELECT version FROM schema_version WHERE version = ?", {int64_t{version}});
            if (!rows.ok()) return Eng::Fail(rows.error());
            if (!rows->empty()) {
                applied = true;
                return {};
            }
            return {};
        });
        if (!done.ok()) return Eng::Fail("schema: " + done.error());
        if (applied) {
            mSchemaVersion = version;
            continue;
        }
        auto c = Acquire(error);
        if (!c) return Eng::Fail(error);
        // The script and its row in schema_version share a transaction, so a failed script leaves
        // no record of the version and a later round of Open applies it again.
        auto b = c->Begin(true);
        Eng::Status s = b;
        if (s.ok()) s = c->RunScript(MIGRATIONS[version - 1]);
        if (s.ok()) {
            auto now = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
            auto r = c->Run(
                "INSERT INTO schema_version (version, applied_at) VALUES (?, ?) ON CONFLICT DO NOTHING",
                {int64_t{version}, int64_t{now}});
            if (!r.ok()) s = Eng::Fail(r.error());
        }
        if (s.ok()) s = c->Commit();
        if (!s.ok()) c->Rollback();
        Release(std::move(c));
        if (!s.ok()) return Eng::Fail("schema version " + std::to_string(version) + ": " + s.error());
        spdlog::info("database schema version {} applied", version);
        mSchemaVersion = version;
    }
    return {};
}

}  // namespace Qel::Server
