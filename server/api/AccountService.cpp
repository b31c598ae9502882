// Accounts, sessions and throttling of the game server.
#include "server/api/AccountService.h"

#include <chrono>

#include <spdlog/spdlog.h>

#include "engine/core/Utf16.h"
#include "server/api/PasswordHasher.h"
#include "server/api/PayloadCipher.h"
#include "server/store/Store.h"
#include "src/data/JUserInfo.h"
#include "src/data/RecordJson.h"

namespace Qel::Server {
namespace {

// Registers accounts, logs players in by password or through an outside verifier, and checks the
// session token that later requests carry. Each login path validates its fields, counts the
// attempt, proves the identity and then ends in IssueSession, which stores only a hash of the
// token it hands out. Authenticate looks for that hash in a memory cache before the database. A
// background thread deletes old attempt counts, and the cache and the purge thread's stop flag
// each have their own mutex.
constexpr const char* MSG_LOGIN_AGAIN = "登录已失效，请重新登录";
constexpr const char* MSG_WAIT = "尝试次数过多，请稍后再试";
constexpr const char* MSG_BAD_LOGIN = "用户名或密码错误";

// ASCII only, 3 to 32 characters. Leaving "~" out matters beyond tidiness: internal names of
// outside accounts start with it, so Login refuses them as well as Register.
bool ValidUsername(const std::string& name) {
    if (name.size() < 3 || name.size() > 32) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Outside login ids: printable ASCII without blanks, as every provider issues them.
bool ValidOpenid(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    // Bytes above 0x7F fail whether char is signed or not: as negative values they are below the
    // blank, as positive ones above "~".
    for (char c : id)
        if (c <= ' ' || c > '~') return false;
    return true;
}

// The throttle bucket of an account name or outside login: a fixed-size hash, so that no
// name grows the table, and names that differ only in ASCII case share one bucket.
std::string AccountBucket(std::string_view kind, std::string_view name) {
    // For kind "user" and name "Bob" the hashed text is "user:bob", and the bucket is "user:"
    // followed by the first 32 characters of the hash. The readable prefix keeps password and
    // outside logins in separate buckets.
    std::string key(kind);
    key += ':';
    for (char c : name) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return std::string(kind) + ":" + PasswordHasher::TokenHash(key).substr(0, 32);
}

ApiReply Busy(const Eng::Status& st) {
    return ApiReply::Refuse(st.error(), API_BUSY);
}

// The decrypted "pwd" field, or the refusal.
Eng::Result<std::string> Password(const ApiRequest& req) {
    auto field = req.TextField("pwd");
    if (!field.ok()) return Eng::Fail(field.error());
    auto plain = PayloadCipher::Decrypt(field.value(), PayloadCipher::LoginKey());
    if (!plain.ok()) return Eng::Fail("field pwd " + plain.error());
    return plain;
}

}  // namespace

AccountService::AccountService(std::shared_ptr<Database> db, std::shared_ptr<ILoginVerifier> verifier,
                               Limits limits)
    : mDb(std::move(db)), mVerifier(std::move(verifier)), mLimits(limits) {
    // Started in the body, once every member the loop uses has been constructed.
    mPurger = std::thread([this] { PurgeLoop(); });
}

AccountService::~AccountService() {
    {
        // The flag changes under the mutex, so the purger cannot check it, miss the notification
        // and then sleep a whole period.
        std::lock_guard lock(mPurgeMutex);
        mStopping = true;
    }
    mPurgeWake.notify_all();
    mPurger.join();
}

void AccountService::PurgeLoop() {
    auto period = std::chrono::duration<double>(mLimits.purgeSeconds);
    std::unique_lock lock(mPurgeMutex);
    // wait_for returns the predicate: false after a full period, which runs one purge, and true on
    // stopping, which ends the loop. A spurious wake-up does neither.
    while (!mPurgeWake.wait_for(lock, period, [this] { return mStopping; })) {
        // Released during the delete so that the mutex is not held across database work; the
        // destructor still waits in join for a purge under way.
        lock.unlock();
        // Rounded down to the minute like the windows in Throttle: at second 1000 the minute
        // starts at 960 and the cutoff passed on is 840.
        int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
        // Every process purges; the deletes are idempotent. Two minutes back covers clock skew.
        auto st =
            mDb->Transact(true, [&](DbTx& tx) { return Store::DeleteOldAttempts(tx, now / 60 * 60 - 120); });
        if (!st.ok()) spdlog::warn("login throttle purge: {}", st.error());
        lock.lock();
    }
}

// Returns nothing when the attempt may go on, otherwise the refusal to send. An empty account
// counts against the caller's address alone.
std::optional<ApiReply> AccountService::Throttle(const ApiRequest& req, const std::string& account) {
    // Start of the current minute: 125 gives 120, and from 180 on a new count begins.
    int64_t window = req.now / 60 * 60;
    bool throttled = false;
    // Both counts go up together or not at all: an attempt refused by one limit is rolled
    // back, so it counts toward no other (a throttled caller cannot lock an account).
    auto st = mDb->Transact(true, [&](DbTx& tx) -> Eng::Status {
        throttled = false;
        auto a = Store::CountAttempt(tx, "addr:" + req.peer, window);
        if (!a.ok()) return Eng::Fail(a.error());
        // A count equal to the limit still passes: with a limit of 30, a value of 30 goes on and
        // 31 is refused.
        throttled = a.value() > mLimits.perAddress;
        if (!throttled && !account.empty()) {
            auto b = Store::CountAttempt(tx, account, window);
            if (!b.ok()) return Eng::Fail(b.error());
            throttled = b.value() > mLimits.perAccount;
        }
        if (throttled) return Eng::Fail("throttled");
        return {};
    });
    // Tested before st, because a throttled attempt also fails the transaction and would otherwise
    // be answered as a busy server.
    if (throttled) return ApiReply::Refuse(MSG_WAIT, API_THROTTLED);
    if (!st.ok()) return Busy(st);
    return std::nullopt;
}

ApiReply AccountService::IssueSession(int64_t uid, const std::string& username, const std::string& nickname,
                                      int64_t now) {
    std::string token = PasswordHasher::NewToken();
    std::string hash = PasswordHasher::TokenHash(token);
    auto st = mDb->Transact(true, [&](DbTx& tx) -> Eng::Status {
        // Expired sessions of this user go in the same transaction as the insert, so old rows do
        // not pile up with each login.
        auto del = Store::DeleteExpiredSessions(tx, uid, now);
        if (!del.ok()) return del;
        return Store::InsertSession(tx, uid, hash, now + SESSION_SECONDS, now);
    });
    if (!st.ok()) return Busy(st);
    JUserInfo info;
    info.uid = static_cast<int>(uid);
    info.token = token;
    info.username = username;
    info.nickname = nickname;
    return ApiReply::Ok(RecordJson::ToJson(info));
}

ApiReply AccountService::Register(const ApiRequest& req) {
    auto name = req.TextField("username");
    if (!name.ok()) return ApiReply::Refuse(name.error());
    if (!ValidUsername(name.value())) return ApiReply::Refuse("用户名需为3到32位字母、数字或下划线");
    auto pwd = Password(req);
    if (!pwd.ok()) return ApiReply::Refuse(pwd.error());
    // Length is counted in UTF-16 units, so a character outside the basic plane counts as two:
    // three such emoji already reach the minimum of 6.
    int units = Eng::Utf16Length(pwd.value());
    if (units < 6 || units > 128) return ApiReply::Refuse("密码需为6到128位");
    if (auto refused = Throttle(req, "")) return *refused;

    bool taken = false;
    // An early look that spares the costly hash when the name is taken. It settles nothing, since
    // another registration may come in between; the write transaction below checks again.
    auto known = mDb->Transact(false, [&](DbTx& tx) -> Eng::Status {
        auto u = Store::FindUserByName(tx, name.value());
        if (!u.ok()) return Eng::Fail(u.error());
        taken = u->has_value();
        return {};
    });
    if (!known.ok()) return Busy(known);
    if (taken) return ApiReply::Refuse("用户名已被注册");
    auto hash = PasswordHasher::Hash(pwd.value());
    if (!hash.ok()) return ApiReply::Refuse("服务器繁忙，请稍后再试", API_BUSY);

    UserRow user{0, name.value(), hash.value(), name.value()};
    for (int attempt = 0; attempt < 8; ++attempt) {
        user.uid = PasswordHasher::RandomUid();
        bool inserted = false;
        auto st = mDb->Transact(true, [&](DbTx& tx) -> Eng::Status {
            // Both flags are reset inside the body, so they describe its latest run and not an
            // earlier attempt.
            taken = false;
            inserted = false;
            auto byName = Store::FindUserByName(tx, user.username);
            if (!byName.ok()) return Eng::Fail(byName.error());
            if (byName->has_value()) {
                taken = true;
                return {};
            }
            auto ins = Store::InsertUser(tx, user, req.now);
            if (!ins.ok()) return Eng::Fail(ins.error());
            inserted = ins.value();
            // Succeeds with inserted still false, which sends the outer loop on to draw another
            // uid.
            if (!inserted) return {};
            // The name in another case, registered at the same moment: undo the insert.
            auto key = Store::InsertNameKey(tx, user.username, user.uid);
            if (!key.ok()) return Eng::Fail(key.error());
            if (!key.value()) {
                taken = true;
                inserted = false;
                return Eng::Fail("name taken");
            }
            return {};
        });
        // Comes before the st check: a name key collision sets taken and also fails the
        // transaction to undo the user row.
        if (taken) return ApiReply::Refuse("用户名已被注册");
        if (!st.ok()) return Busy(st);
        if (inserted) {
            spdlog::info("account registered uid={}", user.uid);
            JUserInfo info;
            info.uid = static_cast<int>(user.uid);
            info.username = user.username;
            info.nickname = user.nickname;
            return ApiReply::Ok(RecordJson::ToJson(info));
        }
        // The random uid was taken: draw again.
    }
    return ApiReply::Refuse("服务器繁忙，请稍后再试", API_BUSY);
}

ApiReply AccountService::Login(const ApiRequest& req) {
    auto name = req.TextField("username");
    if (!name.ok()) return ApiReply::Refuse(name.error());
    // A name no account can have is refused before anything is counted or stored.
    if (!ValidUsername(name.value())) return ApiReply::Refuse(MSG_BAD_LOGIN);
    auto pwd = Password(req);
    if (!pwd.ok()) return ApiReply::Refuse(pwd.error());
    // Counted before the lookup, so tries at names that do not exist use up the limit too.
    if (auto refused = Throttle(req, AccountBucket("user", name.value()))) return *refused;
    std::optional<UserRow> user;
    auto st = mDb->Transact(false, [&](DbTx& tx) -> Eng::Status {
        auto u = Store::FindUserByName(tx, name.value());
        if (!u.ok()) return Eng::Fail(u.error());
        user = u.value();
        return {};
    });
    if (!st.ok()) return Busy(st);
    // Unknown names cost one hash as well, so timing tells nothing about which names exist.
    bool ok = PasswordHasher::Verify(user ? user->pwhash : std::string(), pwd.value());
    // A wrong password and an unknown name get the same message.
    if (!ok || !user) return ApiReply::Refuse(MSG_BAD_LOGIN);
    return IssueSession(user->uid, user->username, user->nickname, req.now);
}

ApiReply AccountService::OtherLogin(const ApiRequest& req) {
    auto type = req.IntField("type");
    if (!type.ok()) return ApiReply::Refuse(type.error());
    auto openid = req.TextField("openid");
    if (!openid.ok()) return ApiReply::Refuse(openid.error());
    if (!ValidOpenid(openid.value())) return ApiReply::Refuse("field openid is malformed");
    auto token = req.TextField("access_token");
    if (!token.ok()) return ApiReply::Refuse(token.error());
    std::string username = req.Field("username").value_or("");
    // A missing nickname falls back to the username, which is itself empty when not sent.
    std::string nickname = req.Field("nickname").value_or(username);
    // At most 64 UTF-16 units, cut before a character that would not fit whole.
    nickname.resize(Eng::Utf16ToByteOffset(nickname, 64));
    // Counted before the verifier runs, so rejected tokens count as attempts. The bucket uses the
    // openid as sent; the account below is found by the identity the verifier returns.
    if (auto refused = Throttle(req, AccountBucket("ext", openid.value()))) return *refused;
    auto who =
        mVerifier ? mVerifier->Verify(static_cast<int>(type.value()), openid.value(), token.value(), username)
                  : Eng::Result<ExternalIdentity>(Eng::Fail("this server accepts no outside login"));
    if (!who.ok()) return ApiReply::Refuse("登录验证失败：" + who.error());

    std::optional<UserRow> user;
    // Finds the linked account or creates one, with up to 8 tries. Another try is needed when the
    // drawn uid is taken or when a parallel login linked the same identity first.
    for (int attempt = 0; attempt < 8 && !user; ++attempt) {
        int64_t fresh = PasswordHasher::RandomUid();
        auto st = mDb->Transact(true, [&](DbTx& tx) -> Eng::Status {
            auto found = Store::FindExternalLogin(tx, who->provider, who->openid);
            if (!found.ok()) return Eng::Fail(found.error());
            if (found->has_value()) {
                auto u = Store::FindUser(tx, **found);
                if (!u.ok()) return Eng::Fail(u.error());
                user = u.value();
                return {};
            }
            // Outside accounts get an internal name that no registration can take ("~").
            UserRow row{fresh, "~" + PasswordHasher::NewToken().substr(0, 16), "", nickname};
            auto ins = Store::InsertUser(tx, row, req.now);
            if (!ins.ok()) return Eng::Fail(ins.error());
            if (!ins.value()) return {};  // uid taken: next attempt
            auto link = Store::InsertExternalLogin(tx, who->provider, who->openid, fresh);
            if (!link.ok()) return link;
            // Read back to see whose link stands. If it holds another uid, failing here rolls back
            // the new user row, and the next attempt finds the account the other login made.
            auto owner = Store::FindExternalLogin(tx, who->provider, who->openid);
            if (!owner.ok()) return Eng::Fail(owner.error());
            if (owner->value_or(0) != fresh) return Eng::Fail("external login raced");
            user = row;
            return {};
        });
        // This text must match the one returned inside the transaction; any other error ends the
        // login as busy.
        if (!st.ok() && st.error() != "external login raced") return Busy(st);
    }
    if (!user) return ApiReply::Refuse("服务器繁忙，请稍后再试", API_BUSY);
    // The stored internal name is not passed on: the client gets the username it sent, or the
    // nickname when it sent none.
    return IssueSession(user->uid, username.empty() ? user->nickname : username, user->nickname, req.now);
}

// Answers from the cache alone, without touching the database. False means only that the session
// is not known here; Authenticate can still accept it.
bool AccountService::SessionTrusted(const ApiRequest& req) {
    if (req.uid <= 0 || req.bearer.empty()) return false;
    std::string cacheKey = std::to_string(req.uid) + ":" + PasswordHasher::TokenHash(req.bearer);
    std::lock_guard lock(mCacheMutex);
    auto it = mSessionCache.find(cacheKey);
    return it != mSessionCache.end() && it->second > req.now;
}

std::optional<ApiReply> AccountService::Authenticate(const ApiRequest& req) {
    if (req.uid <= 0 || req.bearer.empty()) return ApiReply::Refuse(MSG_LOGIN_AGAIN, API_LOGIN_AGAIN);
    std::string hash = PasswordHasher::TokenHash(req.bearer);
    // Must be built exactly as in SessionTrusted, or entries stored here would not be found there.
    std::string cacheKey = std::to_string(req.uid) + ":" + hash;
    {
        std::lock_guard lock(mCacheMutex);
        auto it = mSessionCache.find(cacheKey);
        // A hit skips the database, so a change to the session row is noticed only once the entry
        // has run out.
        if (it != mSessionCache.end() && it->second > req.now) return std::nullopt;
    }
    std::optional<std::pair<int64_t, int64_t>> session;
    auto st = mDb->Transact(false, [&](DbTx& tx) -> Eng::Status {
        auto s = Store::FindSession(tx, req.uid, hash);
        if (!s.ok()) return Eng::Fail(s.error());
        session = s.value();
        return {};
    });
    if (!st.ok()) return Busy(st);
    // The first value is the expiry time, the second the time of the last touch. A session
    // expiring exactly now is already refused.
    if (!session || session->first <= req.now) return ApiReply::Refuse(MSG_LOGIN_AGAIN, API_LOGIN_AGAIN);
    // Use extends the session, but the row is written at most about once per TOUCH_SECONDS, so
    // most requests need no write transaction.
    if (req.now - session->second >= TOUCH_SECONDS) {
        auto touched = mDb->Transact(true, [&](DbTx& tx) {
            return Store::TouchSession(tx, req.uid, hash, req.now + SESSION_SECONDS, req.now);
        });
        if (!touched.ok()) return Busy(touched);
    }
    std::lock_guard lock(mCacheMutex);
    if (mSessionCache.size() > 100000) mSessionCache.clear();  // bounded; refilled on demand
    // The entry must not outlive the session: if the cache time would run to 1300 and the session
    // to 1200, it ends at 1200. The expiry used is the one read before a touch, so an entry may
    // end early, which costs one more lookup.
    mSessionCache[cacheKey] = std::min(req.now + SESSION_CACHE_SECONDS, session->first);
    return std::nullopt;
}

}  // namespace Qel::Server
