// Qel::Server::PgConnection: a DbConnection on PostgreSQL (or a compatible distributed
// database) through libpqxx. "?" placeholders become $1..$n; statements are prepared once per
// connection.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "server/store/DbConnection.h"

namespace Qel::Server {

class PgConnection : public DbConnection {
public:
    static Eng::Result<std::unique_ptr<PgConnection>> Open(const std::string& url);
    ~PgConnection() override;

    Eng::Result<SqlRows> Run(std::string_view sql, const SqlParams& params) override;
    Eng::Status RunScript(std::string_view sql) override;
    Eng::Status Begin(bool write) override;
    Eng::Status Commit() override;
    void Rollback() override;
    bool LastFailureRetryable() const override { return mRetryable; }
    bool LastFailureUnique() const override { return mUnique; }
    bool Healthy() const override { return mHealthy; }

    // "?" placeholders numbered as $1, $2, ... in order.
    static std::string Numbered(std::string_view sql);

private:
    PgConnection() = default;
    template <class F>
    Eng::Status Guard(F&& f);

    struct Link;                                             // libpqxx connection and transaction
    std::unique_ptr<Link> mLink;                             // kept out of this header
    std::unordered_map<std::string, std::string> mPrepared;  // statement text -> prepared name
    bool mRetryable = false;                                 // last failure: conflict or lost link
    bool mUnique = false;                                    // last failure: unique violation
    bool mHealthy = true;                                    // false after a lost connection
};

}  // namespace Qel::Server
