// Qel::Server::AccountService: registration, login (account and outside login), session
// checks and login throttling. Passwords arrive encrypted with the login key, are hashed
// with argon2id and never stored or logged in the clear; session tokens are stored hashed
// and live 30 days from their last use.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/api/ApiRequest.h"
#include "server/api/LoginVerifier.h"
#include "server/store/Database.h"

namespace Qel::Server {

class AccountService {
public:
    static constexpr int64_t SESSION_SECONDS = 30LL * 24 * 3600;  // lifetime after the last use
    static constexpr int64_t TOUCH_SECONDS = 3600;                // last use is written at most this often

    // Attempts allowed per minute.
    struct Limits {
        int perAccount = 10;       // login attempts per account name
        int perAddress = 30;       // login and register attempts per caller address
        double purgeSeconds = 60;  // counts of past minutes are deleted this often
    };

    AccountService(std::shared_ptr<Database> db, std::shared_ptr<ILoginVerifier> verifier, Limits limits);
    ~AccountService();  // stops the purge thread
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    ApiReply Register(const ApiRequest& req);    // UserRegister 1100
    ApiReply Login(const ApiRequest& req);       // UserLogin 1101
    ApiReply OtherLogin(const ApiRequest& req);  // OtherLogin 1103
    // Nothing when the bearer token is a live session of the request's uid; else the refusal.
    std::optional<ApiReply> Authenticate(const ApiRequest& req);
    // True when the session was checked against the database lately and is trusted still
    // (memory only, never waits); false means Authenticate must ask the database.
    bool SessionTrusted(const ApiRequest& req);

    // A checked session is trusted for this long without asking the database again
    // (sessions only end by expiry, so a few seconds of trust change nothing).
    static constexpr int64_t SESSION_CACHE_SECONDS = 10;

private:
    // Counts the attempt (per address, and per `account` unless empty); the refusal when over a limit.
    std::optional<ApiReply> Throttle(const ApiRequest& req, const std::string& account);
    void PurgeLoop();
    ApiReply IssueSession(int64_t uid, const std::string& username, const std::string& nickname, int64_t now);

    std::shared_ptr<Database> mDb;                           // accounts and sessions
    std::shared_ptr<ILoginVerifier> mVerifier;               // outside logins
    Limits mLimits;                                          // throttling
    std::mutex mCacheMutex;                                  // guards mSessionCache
    std::unordered_map<std::string, int64_t> mSessionCache;  // "uid:tokenhash" -> trusted until
    std::mutex mPurgeMutex;                                  // guards mStopping
    std::condition_variable mPurgeWake;                      // wakes the purge thread to stop
    bool mStopping = false;                                  // the service is going away
    std::thread mPurger;                                     // deletes counts of past minutes
};

}  // namespace Qel::Server
