// Qel::Server::Database: the server's database, SQLite or PostgreSQL, chosen by its URL
// ("sqlite:PATH" or "postgresql://..."). It owns a pool of connections, applies the
// versioned schema at open, and runs short transactions that are retried as a whole on
// conflicts, so every transaction body must be idempotent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Result.h"
#include "server/store/DbConnection.h"

namespace Qel::Server {

// The statements of one transaction; remembers whether the database itself failed.
class DbTx {
public:
    explicit DbTx(DbConnection& conn) : mConn(conn) {}
    Eng::Result<SqlRows> Run(std::string_view sql, const SqlParams& params = {});
    bool DatabaseFailed() const { return mDbFailed; }
    std::string_view FailureText() const { return mFailure; }
    bool LastFailureUnique() const { return mConn.LastFailureUnique(); }

private:
    DbConnection& mConn;     // the pooled connection
    bool mDbFailed = false;  // a statement failed
    std::string mFailure;    // its text (for the log only)
};

struct DatabaseOptions {
    bool sqliteSynchronousFull = true;  // SQLite: flush every commit (FULL) instead of NORMAL
    int maxConnections = 32;            // pool size limit
};

class Database {
public:
    static Eng::Result<std::shared_ptr<Database>> Open(const std::string& url, DatabaseOptions options = {});
    ~Database();

    // Runs `body` in one transaction (`write` takes the write lock at once on SQLite),
    // retrying the whole transaction on a busy database or a serialization conflict. A
    // failure of the database itself is logged and returned as a short text fit for players.
    Eng::Status Transact(bool write, const std::function<Eng::Status(DbTx&)>& body);
    // A write transaction that may share its commit with other callers' (group commit): when
    // every commit is synced to disk, concurrent small writes then cost one sync together.
    // Each body runs inside its own savepoint, so a body that refuses undoes only its own
    // statements; on a database failure every body of the group is run again on its own.
    // SQLite only (its one writer at a time makes batching pay); on PostgreSQL this is
    // Transact(true, body).
    Eng::Status TransactGrouped(const std::function<Eng::Status(DbTx&)>& body);

    bool IsPostgres() const { return mPostgres; }
    // Highest applied schema version.
    int SchemaVersion() const { return mSchemaVersion; }
    // The schema version this build writes.
    static int LatestSchemaVersion();

private:
    Database() = default;
    Eng::Result<std::unique_ptr<DbConnection>> Connect();
    std::unique_ptr<DbConnection> Acquire(std::string& error);
    void Release(std::unique_ptr<DbConnection> conn);
    Eng::Status Migrate();

    std::string mUrl;                                  // connection text (never logged)
    std::string mSqlitePath;                           // SQLite file
    bool mPostgres = false;                            // backend kind
    DatabaseOptions mOptions;                          // as opened
    std::mutex mMutex;                                 // guards the pool
    std::condition_variable mFreed;                    // a connection came back
    std::vector<std::unique_ptr<DbConnection>> mIdle;  // idle connections
    int mOpen = 0;                                     // connections in existence
    int mSchemaVersion = 0;                            // after Migrate
    // Group commit: bodies waiting for the next shared transaction.
    struct GroupedWrite {
        const std::function<Eng::Status(DbTx&)>* body;  // the caller's body
        Eng::Status result;                             // its outcome
        bool done = false;                              // result is final
    };
    std::mutex mGroupMutex;                  // guards the fields below
    std::condition_variable mGroupDone;      // a group finished
    std::vector<GroupedWrite*> mGroupQueue;  // waiting bodies
    bool mGroupLeader = false;               // a caller is committing a group
    void RunGroup(std::vector<GroupedWrite*>& group);
    // SQLite: copies the WAL into the database file once a second, off the request path.
    void CheckpointLoop();
    std::thread mCheckpointer;            // runs CheckpointLoop
    std::mutex mStopMutex;                // guards mStopping
    std::condition_variable mStopSignal;  // wakes the checkpointer to stop
    bool mStopping = false;               // the database is closing
    // Logs a database failure on one line; the same text again within a second is only
    // counted, and the count comes with its next line.
    void LogFailure(std::string_view text);
    std::mutex mLogMutex;                               // guards the fields below
    std::string mLastFailure;                           // text of the last logged failure
    std::chrono::steady_clock::time_point mLastLogged;  // when it was logged
    int mRepeats = 0;                                   // times it came again since
};

}  // namespace Qel::Server
