// SQLite backend of the server's storage.
#include "server/store/SqliteConnection.h"

#include <chrono>
#include <thread>

#include <sqlite3.h>

namespace Qel::Server {

// Runs SQL on one SQLite handle and turns its rows into text columns. Open configures the handle
// and retries while the file is locked; after that, Run serves queries and the transaction
// statements through a cache of prepared statements, while RunScript executes whole scripts
// uncached. Failures of both go through Fail, which sets the retryable and unique flags that the
// next Run or RunScript clears. The handle is opened without SQLite's own mutex, so one connection
// must not be used by two threads at once.
Eng::Result<std::unique_ptr<SqliteConnection>> SqliteConnection::Open(const std::filesystem::path& file,
                                                                      bool synchronousFull, int busyMs) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        // A failed open can still leave a handle, which has to be closed; closing null does
        // nothing.
        sqlite3_close(db);
        return Eng::Fail("cannot open database " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(db, busyMs);
    std::unique_ptr<SqliteConnection> conn(new SqliteConnection(db));
    // Checkpoints run on the database's own thread (Database), not inside a request's commit.
    std::string pragmas =
        "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA wal_autocheckpoint=0; PRAGMA synchronous=";
    pragmas += synchronousFull ? "FULL;" : "NORMAL;";
    // Switching a fresh file to WAL takes it whole, and SQLite skips the busy wait when another
    // connection's write could deadlock with it (processes starting together): so it waits here
    // for as long as the busy timeout. The pragmas are idempotent.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs);
    // The pause doubles from 5 ms up to 100 ms: 5, 10, 20, 40, 80, 100, 100. Other errors than a
    // lock end the loop at once.
    auto pause = std::chrono::milliseconds(5);
    auto st = conn->RunScript(pragmas);
    while (!st.ok() && conn->LastFailureRetryable() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
        st = conn->RunScript(pragmas);
    }
    if (!st.ok()) return Eng::Fail(st.error());
    return conn;
}

// Statements go first: sqlite3_close refuses to close a handle that still has unfinalized
// statements.
SqliteConnection::~SqliteConnection() {
    for (auto& [sql, stmt] : mStatements) sqlite3_finalize(stmt);
    if (mDb) sqlite3_close(mDb);
}

// Reads the handle's latest error, so it must run before another SQLite call replaces it. The low
// byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff gives
// 5, SQLITE_BUSY. The unique check needs the full code, since all constraint failures share one
// primary code.
Eng::Status SqliteConnection::Fail(const char* what) {
    int rc = sqlite3_extended_errcode(mDb);
    int primary = rc & 0xff;
    mRetryable = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    mUnique = rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY;
    return Eng::Fail(std::string(what) + ": " + sqlite3_errmsg(mDb));
}

Eng::Result<SqlRows> SqliteConnection::Run(std::string_view sql, const SqlParams& params) {
    mRetryable = false;
    mUnique = false;
    std::string key(sql);
    sqlite3_stmt* stmt = nullptr;
    auto it = mStatements.find(key);
    if (it != mStatements.end()) {
        stmt = it->second;
    } else {
        if (sqlite3_prepare_v3(mDb, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                               &stmt, nullptr) != SQLITE_OK) {
            return Eng::Fail(Fail("prepare").error());
        }
        mStatements.emplace(key, stmt);
    }
    // A cached statement still carries the values of its last run; without clearing, a parameter
    // left out now would keep its old value.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, the vector from 0.
        int idx = static_cast<int>(i + 1);
        if (const auto* n = std::get_if<int64_t>(&params[i])) {
            sqlite3_bind_int64(stmt, idx, *n);
        } else {
            const auto& s = std::get<std::string>(params[i]);
            // SQLITE_TRANSIENT makes SQLite copy the text, because the binding outlives this call
            // in the cached statement while params belongs to the caller.
            sqlite3_bind_text(stmt, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
    }
    SqlRows rows;
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            auto st = Fail("query");
            sqlite3_reset(stmt);
            return Eng::Fail(st.error());
        }
        SqlRow row;
        int n = sqlite3_column_count(stmt);
        row.columns.reserve(n);
        for (int c = 0; c < n; ++c) {
            // The type is asked before the text is fetched, as a conversion may change it.
            // Integers arrive as decimal text, and the byte count keeps embedded zero bytes.
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                row.columns.emplace_back(std::nullopt);
            } else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.columns.emplace_back(std::string(text, sqlite3_column_bytes(stmt, c)));
            }
        }
        rows.push_back(std::move(row));
    }
    // Ends the statement so that it holds no read lock while it waits in the cache.
    sqlite3_reset(stmt);
    return rows;
}

Eng::Status SqliteConnection::RunScript(std::string_view sql) {
    mRetryable = false;
    mUnique = false;
    std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(mDb, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        return Fail("script");
    }
    return {};
}

// Through the statement cache: these run on every request.
Eng::Status SqliteConnection::Begin(bool write) {
    // IMMEDIATE takes the write lock at the start, so a writer waits here instead of failing
    // midway when a read transaction tries to become a writer.
    auto r = Run(write ? "BEGIN IMMEDIATE" : "BEGIN", {});
    if (!r.ok()) return Eng::Fail(r.error());
    return {};
}

Eng::Status SqliteConnection::Commit() {
    auto r = Run("COMMIT", {});
    if (!r.ok()) return Eng::Fail(r.error());
    return {};
}

// Does nothing outside a transaction, where autocommit is on. It bypasses Run, so the flags of the
// failure that led here can still be read afterwards.
void SqliteConnection::Rollback() {
    if (!sqlite3_get_autocommit(mDb)) sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace Qel::Server
