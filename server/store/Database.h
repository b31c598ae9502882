// Qel::Server::Database: the server's database, SQLite or PostgreSQL, chosen by its URL
// ("sqlite:PATH" or "postgresql://..."). It owns a pool of connections, applies the
// versioned schema at open, and runs short transactions that are retried as a whole on
// conflicts, so every transaction body must be idempotent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
    int sqliteBusyMs = 5000;            // SQLite: how long a statement waits for a lock
    size_t writerBatchWrites = 512;     // queued writes: most writes in one commit
    size_t writerBatchBytes = 1 << 20;  // queued writes: most request bytes in one commit
    // Threads (each with its connection) draining the writer queue; 0: one on SQLite (one
    // writer at a time anyway), two on PostgreSQL (a batch waits on round trips there; more
    // writers commit smaller batches for little more speed).
    int writerThreads = 0;
};

// What the writer queue has done since the database was opened.
struct WriterStats {
    uint64_t commits = 0;  // shared transactions committed (one sync each)
    uint64_t writes = 0;   // writes completed in them (refusals included)
    uint64_t failed = 0;   // writes answered with a database failure
};

class Database {
public:
    static Eng::Result<std::shared_ptr<Database>> Open(const std::string& url, DatabaseOptions options = {});
    ~Database();

    // Runs `body` in one transaction (`write` takes the write lock at once on SQLite),
    // retrying the whole transaction on a busy database or a serialization conflict. A
    // failure of the database itself is logged and returned as a short text fit for players.
    Eng::Status Transact(bool write, const std::function<Eng::Status(DbTx&)>& body);
    // The writer queue: one thread per database takes every write waiting, runs them in one
    // transaction (each body in its own savepoint, so a body that refuses undoes only its own
    // statements) and commits once, so one sync serves every player waiting; batches are
    // bounded by `writerBatchWrites` and by `bytes` summed to `writerBatchBytes`. `done` is
    // called exactly once, on the writer thread, after the commit is durable, with the body's
    // own result; a batch the database fails (after retries of the whole batch on busy and
    // serialization errors) answers every write of it with "storage unavailable". Bodies must
    // be idempotent and must not keep references into the caller's stack. A batch runs its
    // writes ordered by `order` (the player id; equal ones as queued), so that batches of
    // several processes take row locks in one order and never deadlock each other.
    // `oneStatement`: the body runs exactly one statement and refuses only when that wrote
    // nothing, so it needs no savepoint (two round trips fewer); when such a statement fails
    // for any reason but a conflict, the batch runs again with every write in a savepoint.
    using WriteBody = std::function<Eng::Status(DbTx&)>;
    using WriteDone = std::function<void(Eng::Status)>;
    void SubmitWrite(WriteBody body, WriteDone done, size_t bytes = 0, int64_t order = 0,
                     bool oneStatement = false);
    // SubmitWrite and wait for the outcome (for callers on a thread that may block).
    Eng::Status TransactGrouped(const WriteBody& body);
    // Stops taking writes (later ones are refused at once) and completes the queued ones; what
    // is still queued when `grace` has passed is refused. Returns once every queued write has
    // been answered. Called by the destructor when not called before.
    void FinishWrites(std::chrono::milliseconds grace = std::chrono::seconds(10));
    WriterStats Stats() const;

    // A read-only transaction. On SQLite it runs on a connection of the calling thread's own
    // (WAL readers never wait for the writer), so a network thread may read without a hop;
    // on PostgreSQL its statements run each on its own on a pooled connection (a body that
    // needs one snapshot over several statements uses Transact).
    Eng::Status Read(const std::function<Eng::Status(DbTx&)>& body);
    // Whether Read may wait on another machine (PostgreSQL): such reads stay off the network threads.
    bool ReadsWait() const { return mPostgres; }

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

    uint64_t mId = 0;                                  // tells this database's thread-local connections apart
    std::string mUrl;                                  // connection text (never logged)
    std::string mSqlitePath;                           // SQLite file
    bool mPostgres = false;                            // backend kind
    DatabaseOptions mOptions;                          // as opened
    std::mutex mMutex;                                 // guards the pool
    std::condition_variable mFreed;                    // a connection came back
    std::vector<std::unique_ptr<DbConnection>> mIdle;  // idle connections
    int mOpen = 0;                                     // connections in existence
    int mSchemaVersion = 0;                            // after Migrate
    // The writer queue.
    struct QueuedWrite {
        WriteBody body;             // runs in its own savepoint
        WriteDone done;             // told the outcome once
        size_t bytes = 0;           // request size, for the batch bound
        int64_t order = 0;          // position in the batch
        bool oneStatement = false;  // runs without a savepoint while nothing failed
    };
    void WriterLoop();
    void RunBatch(std::unique_ptr<DbConnection>& conn, std::vector<QueuedWrite>& batch);
    std::vector<std::thread> mWriters;                   // run WriterLoop
    mutable std::mutex mWriteMutex;                      // guards the fields below
    std::condition_variable mWriteQueued;                // a write arrived, or stopping
    std::condition_variable mWritesIdle;                 // the queue ran empty
    std::deque<QueuedWrite> mWriteQueue;                 // waiting writes, oldest first
    int mWritersBusy = 0;                                // batches running
    bool mWritesClosed = false;                          // FinishWrites has begun
    std::chrono::steady_clock::time_point mWriteCutoff;  // after it, queued writes are refused
    WriterStats mStats;                                  // counters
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
