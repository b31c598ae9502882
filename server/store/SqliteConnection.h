// Qel::Server::SqliteConnection: a DbConnection on one SQLite file in WAL mode with a busy
// time-out and a statement cache.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "server/store/DbConnection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Qel::Server {

class SqliteConnection : public DbConnection {
public:
    // `synchronousFull`: every commit is flushed to disk (synchronous=FULL) instead of at
    // WAL checkpoints (synchronous=NORMAL). `busyMs`: how long a statement waits for a lock.
    static Eng::Result<std::unique_ptr<SqliteConnection>> Open(const std::filesystem::path& file,
                                                               bool synchronousFull, int busyMs = 5000);
    ~SqliteConnection() override;

    Eng::Result<SqlRows> Run(std::string_view sql, const SqlParams& params) override;
    Eng::Status RunScript(std::string_view sql) override;
    Eng::Status Begin(bool write) override;
    Eng::Status Commit() override;
    void Rollback() override;
    bool LastFailureRetryable() const override { return mRetryable; }
    bool LastFailureUnique() const override { return mUnique; }
    bool Healthy() const override { return mDb != nullptr; }

private:
    explicit SqliteConnection(sqlite3* db) : mDb(db) {}
    Eng::Status Fail(const char* what);

    sqlite3* mDb = nullptr;                                      // the open file
    std::unordered_map<std::string, sqlite3_stmt*> mStatements;  // prepared statements by text
    bool mRetryable = false;                                     // last failure was SQLITE_BUSY/LOCKED
    bool mUnique = false;                                        // last failure was a unique violation
};

}  // namespace Qel::Server
