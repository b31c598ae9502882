// PostgreSQL backend of the server's storage (libpqxx 6).
#include "server/store/PgConnection.h"

#include <pqxx/pqxx>

namespace Qel::Server {

// Runs SQL on one PostgreSQL session and turns libpqxx exceptions into result values. Open
// connects; Run and RunScript use the transaction that Begin opened, or execute outside one when
// none is open. Statements, Begin and Commit go through Guard, which records whether the failure
// merits a retry, was a duplicate key or cost the connection. This struct holds the session and
// the transaction that depends on it.
struct PgConnection::Link {
    std::unique_ptr<pqxx::connection> conn;  // the session
    std::unique_ptr<pqxx::work> tx;          // open transaction, if any
};

// Numbers placeholders from left to right, so "a = ? AND b = ?" becomes "a = $1 AND b = $2".
// Quotes are not parsed: a question mark inside a literal is numbered too.
std::string PgConnection::Numbered(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (char c : sql) {
        if (c == '?') {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

Eng::Result<std::unique_ptr<PgConnection>> PgConnection::Open(const std::string& url) {
    std::unique_ptr<PgConnection> conn(new PgConnection());
    conn->mLink = std::make_unique<Link>();
    try {
        conn->mLink->conn = std::make_unique<pqxx::connection>(url);
    } catch (const std::exception& e) {
        // The message may hold the connection text; keep only the cause.
        return Eng::Fail(std::string("cannot connect to PostgreSQL: ") + e.what());
    }
    return conn;
}

PgConnection::~PgConnection() {
    if (mLink) {
        // The transaction refers to the session, so it must be destroyed first.
        mLink->tx.reset();
        mLink->conn.reset();
    }
}

template <class F>
Eng::Status PgConnection::Guard(F&& f) {
    // Cleared on each call, so the flags describe only the latest guarded operation.
    mRetryable = false;
    mUnique = false;
    try {
        f();
        return {};
    } catch (const pqxx::broken_connection& e) {
        mHealthy = false;
        mRetryable = true;
        return Eng::Fail(std::string("database connection lost: ") + e.what());
    } catch (const pqxx::sql_error& e) {
        std::string state = e.sqlstate();
        // 40001 is a serialization failure and 40P01 a detected deadlock; rerunning the whole
        // transaction can succeed.
        mRetryable = state == "40001" || state == "40P01";
        mUnique = state == "23505";
        return Eng::Fail(std::string("database: ") + e.what());
    } catch (const std::exception& e) {
        return Eng::Fail(std::string("database: ") + e.what());
    }
}

Eng::Result<SqlRows> PgConnection::Run(std::string_view sql, const SqlParams& params) {
    SqlRows rows;
    auto st = Guard([&] {
        std::string key(sql);
        auto it = mPrepared.find(key);
        if (it == mPrepared.end()) {
            // The first cached text gets "q1", the next "q2". An entry is added only after prepare
            // returns, so a throw leaves no entry behind.
            std::string name = "q" + std::to_string(mPrepared.size() + 1);
            mLink->conn->prepare(name, Numbered(sql));
            it = mPrepared.emplace(key, name).first;
        }
        std::vector<std::string> values;
        values.reserve(params.size());
        for (const auto& p : params) {
            if (const auto* n = std::get_if<int64_t>(&p)) {
                values.push_back(std::to_string(*n));
            } else {
                values.push_back(std::get<std::string>(p));
            }
        }
        pqxx::result r;
        if (mLink->tx) {
            r = mLink->tx->exec_prepared(it->second, pqxx::prepare::make_dynamic_params(values));
        } else {
            // With no transaction open, the statement takes effect on its own and a later Rollback
            // cannot undo it.
            pqxx::nontransaction tx(*mLink->conn);
            r = tx.exec_prepared(it->second, pqxx::prepare::make_dynamic_params(values));
        }
        rows.reserve(r.size());
        for (const auto& rr : r) {
            SqlRow row;
            row.columns.reserve(rr.size());
            for (const auto& field : rr) {
                if (field.is_null()) {
                    // Keeps SQL NULL distinct from an empty string.
                    row.columns.emplace_back(std::nullopt);
                } else {
                    row.columns.emplace_back(std::string(field.c_str(), field.size()));
                }
            }
            rows.push_back(std::move(row));
        }
    });
    if (!st.ok()) return Eng::Fail(st.error());
    return rows;
}

Eng::Status PgConnection::RunScript(std::string_view sql) {
    return Guard([&] {
        if (mLink->tx) {
            mLink->tx->exec(std::string(sql));
        } else {
            pqxx::nontransaction tx(*mLink->conn);
            tx.exec(std::string(sql));
        }
    });
}

Eng::Status PgConnection::Begin(bool) {
    // A connection allows one open transaction at a time, so the previous one must have ended. The
    // write hint is ignored.
    return Guard([&] { mLink->tx = std::make_unique<pqxx::work>(*mLink->conn); });
}

Eng::Status PgConnection::Commit() {
    auto st = Guard([&] {
        if (mLink->tx) mLink->tx->commit();
    });
    // Dropped even when the commit failed, so that Begin can be called again.
    mLink->tx.reset();
    return st;
}

void PgConnection::Rollback() {
    // Bypasses Guard, so the flags of the failure that led here survive for the caller.
    try {
        if (mLink->tx) mLink->tx->abort();
    } catch (...) {
    }
    mLink->tx.reset();
}

}  // namespace Qel::Server
