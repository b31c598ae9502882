// Qel::Server::DbConnection: one connection of a database backend. Statements are written
// once with "?" placeholders and always run as prepared statements with bound values; the
// backend caches the prepared form per connection.
#pragma once

#include <string_view>

#include "engine/core/Result.h"
#include "server/store/SqlTypes.h"

namespace Qel::Server {

class DbConnection {
public:
    virtual ~DbConnection() = default;
    // Runs one statement; rows for a query (or a statement with RETURNING), empty otherwise.
    virtual Eng::Result<SqlRows> Run(std::string_view sql, const SqlParams& params) = 0;
    // Runs a fixed text of one or more statements without parameters (schema only).
    virtual Eng::Status RunScript(std::string_view sql) = 0;
    // Transactions. `write` asks for the write lock at once where the backend has one.
    virtual Eng::Status Begin(bool write) = 0;
    virtual Eng::Status Commit() = 0;
    virtual void Rollback() = 0;
    // The last failure was a conflict worth retrying the whole transaction for (busy,
    // serialization failure, lost connection).
    virtual bool LastFailureRetryable() const = 0;
    // The last failure was a unique-key violation.
    virtual bool LastFailureUnique() const = 0;
    // False once the connection is unusable and must be replaced.
    virtual bool Healthy() const = 0;
};

}  // namespace Qel::Server
