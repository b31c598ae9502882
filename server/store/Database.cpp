// Connection pool, retried transactions and schema migrations of the server's database.
#include "server/store/Database.h"

#include <chrono>
#include <random>
#include <thread>

#include <spdlog/spdlog.h>

#include "server/store/PgConnection.h"
#include "server/store/SqliteConnection.h"

namespace Qel::Server {
namespace {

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

Eng::Result<SqlRows> DbTx::Run(std::string_view sql, const SqlParams& params) {
    auto r = mConn.Run(sql, params);
    if (!r.ok()) {
        mDbFailed = true;
        mFailure = r.error();
    }
    return r;
}

int Database::LatestSchemaVersion() {
    return static_cast<int>(MIGRATIONS.size());
}

Eng::Result<std::shared_ptr<Database>> Database::Open(const std::string& url, DatabaseOptions options) {
    std::shared_ptr<Database> db(new Database());
    db->mOptions = options;
    db->mUrl = url;
    if (url.rfind("sqlite:", 0) == 0) {
        db->mSqlitePath = url.substr(7);
        if (db->mSqlitePath.empty()) return Eng::Fail("sqlite: needs a file path");
    } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        db->mPostgres = true;
    } else {
        return Eng::Fail("unknown database URL (use sqlite:PATH or postgresql://...)");
    }
    auto first = db->Connect();
    if (!first.ok()) return Eng::Fail(first.error());
    db->mOpen = 1;
    db->mIdle.push_back(std::move(first.value()));
    // Processes starting together may race on creating the same tables; the loser sees the
    // winner's schema on the next round.
    auto st = db->Migrate();
    for (int round = 1; !st.ok() && round < 4; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * round));
        st = db->Migrate();
    }
    if (!st.ok()) return Eng::Fail(st.error());
    if (!db->mPostgres) db->mCheckpointer = std::thread([raw = db.get()] { raw->CheckpointLoop(); });
    return db;
}

Database::~Database() {
    if (mCheckpointer.joinable()) {
        {
            std::lock_guard lock(mStopMutex);
            mStopping = true;
        }
        mStopSignal.notify_all();
        mCheckpointer.join();
    }
}

void Database::CheckpointLoop() {
    auto conn = SqliteConnection::Open(mSqlitePath, mOptions.sqliteSynchronousFull);
    if (!conn.ok()) {
        spdlog::error("database checkpoints: {}", conn.error());
        return;
    }
    std::unique_lock lock(mStopMutex);
    for (;;) {
        bool stop = mStopSignal.wait_for(lock, std::chrono::seconds(1), [this] { return mStopping; });
        lock.unlock();
        // PASSIVE never waits for readers or writers; what it cannot copy now waits for the next round.
        auto st = conn.value()->Run(
            stop ? "PRAGMA wal_checkpoint(TRUNCATE)" : "PRAGMA wal_checkpoint(PASSIVE)", {});
        if (!st.ok() && !conn.value()->LastFailureRetryable())
            spdlog::warn("database checkpoint: {}", st.error());
        lock.lock();
        if (stop) return;
    }
}

Eng::Result<std::unique_ptr<DbConnection>> Database::Connect() {
    if (mPostgres) {
        auto c = PgConnection::Open(mUrl);
        if (!c.ok()) return Eng::Fail(c.error());
        return std::unique_ptr<DbConnection>(std::move(c.value()));
    }
    auto c = SqliteConnection::Open(mSqlitePath, mOptions.sqliteSynchronousFull);
    if (!c.ok()) return Eng::Fail(c.error());
    return std::unique_ptr<DbConnection>(std::move(c.value()));
}

std::unique_ptr<DbConnection> Database::Acquire(std::string& error) {
    std::unique_lock lock(mMutex);
    for (;;) {
        if (!mIdle.empty()) {
            auto c = std::move(mIdle.back());
            mIdle.pop_back();
            return c;
        }
        if (mOpen < mOptions.maxConnections) {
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

void Database::Release(std::unique_ptr<DbConnection> conn) {
    std::lock_guard lock(mMutex);
    if (conn && conn->Healthy()) {
        mIdle.push_back(std::move(conn));
    } else {
        --mOpen;
    }
    mFreed.notify_one();
}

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
    if (line.rfind("database: ", 0) == 0) line.erase(0, 10);
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mLogMutex);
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
        Release(std::move(conn));
        if (result.ok()) return result;
        if (lastDbError.empty()) return result;  // the body refused: not a database failure
        if (!retryable || attempt == MAX_ATTEMPTS) {
            LogFailure(lastDbError);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + rng() % (5 * attempt)));
        lastDbError.clear();
    }
    return Eng::Fail("storage unavailable, please retry");
}

Eng::Status Database::TransactGrouped(const std::function<Eng::Status(DbTx&)>& body) {
    if (mPostgres) return Transact(true, body);
    GroupedWrite mine{&body, {}, false};
    std::unique_lock lock(mGroupMutex);
    mGroupQueue.push_back(&mine);
    // The first caller to find no leader commits every queued body, its own included, and
    // goes on while more arrive; the others wait for their result.
    while (!mine.done) {
        if (!mGroupLeader) {
            mGroupLeader = true;
            while (!mGroupQueue.empty()) {
                std::vector<GroupedWrite*> group;
                group.swap(mGroupQueue);
                lock.unlock();
                RunGroup(group);
                lock.lock();
                for (auto* g : group) g->done = true;
                mGroupDone.notify_all();
            }
            mGroupLeader = false;
            mGroupDone.notify_all();
        } else {
            mGroupDone.wait(lock);
        }
    }
    return mine.result;
}

void Database::RunGroup(std::vector<GroupedWrite*>& group) {
    if (group.size() == 1) {
        group[0]->result = Transact(true, *group[0]->body);
        return;
    }
    bool dbFailed = false;
    auto st = Transact(true, [&](DbTx& tx) -> Eng::Status {
        dbFailed = false;
        for (auto* g : group) {
            if (!tx.Run("SAVEPOINT grouped").ok()) return Eng::Fail("savepoint");
            g->result = (*g->body)(tx);
            if (tx.DatabaseFailed()) {
                dbFailed = true;
                return Eng::Fail("database");
            }
            auto end = tx.Run(g->result.ok() ? "RELEASE SAVEPOINT grouped" : "ROLLBACK TO SAVEPOINT grouped");
            if (!end.ok()) return Eng::Fail("savepoint");
            if (!g->result.ok() && !tx.Run("RELEASE SAVEPOINT grouped").ok()) return Eng::Fail("savepoint");
        }
        return {};
    });
    if (st.ok() && !dbFailed) return;
    // The shared transaction failed: each body on its own, so one bad write fails alone.
    for (auto* g : group) g->result = Transact(true, *g->body);
}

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
