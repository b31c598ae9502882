// Accounts: registration rules, password storage, login, session expiry, throttling and
// the outside login with development tokens.
#include <atomic>
#include <chrono>
#include <fstream>

#include "ServerTestSupport.h"
#include "engine/io/DevLoginToken.h"
#include "server/store/Database.h"
#include "server/store/Store.h"

namespace QelTest {
namespace {

// Runs the account calls against a live server and checks the code in the reply: 1 for success, 0
// for a refusal, 2 for an expired session, 3 for too many attempts. Where a reply cannot show or
// set up the state, a test opens the same database beside the server to read or change rows.
// Throttling tests call UseOwnBuckets first; its clock moves only when the test adds to it, so
// their attempts share one minute however long they take.
class AccountTest : public ServerTest {
protected:
    // Throttling cases count in buckets no other test touches, whatever runs beside them on
    // the same database: calls come from a loopback address of their own, and the server's
    // clock stands at the start of the current minute until the test moves it.
    void UseOwnBuckets(int perAddress = 100000) {
        mFrom = UniqueLoopbackAddress();
        int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
        // Integer division drops the seconds: 125 / 60 * 60 is 120. From that boundary, adding 60
        // lands exactly on the next minute. The value is atomic because the server may read it
        // while the test changes it.
        mNow = std::make_shared<std::atomic<int64_t>>(now / 60 * 60);
        // The lambda holds its own shared_ptr, so the counter lives as long as any copy of the
        // clock.
        mClock = [clock = mNow] { return clock->load(); };
        StartServer(false, perAddress);
    }

    std::shared_ptr<std::atomic<int64_t>> mNow;  // the server's clock after UseOwnBuckets
};
// GetParam() carries the backend's name; the password storage test compares it with "sqlite".
QEL_SERVER_BACKENDS(AccountTest);

TEST_P(AccountTest, RegistrationChecksNameAndPassword) {
    std::string taken = UniqueName();
    // Registers the name first so that the duplicate case below has something to collide with.
    ASSERT_EQ(Call(1100, {{"username", taken}, {"pwd", EncryptPassword("secret-pass")}})["code"], 1);
    // Each refused case breaks one rule: a name of 2 or 33 characters, a space, Chinese characters
    // in a name, a 5-character password, a name already registered. The last case shows that the
    // character rule for names does not extend to passwords.
    struct Case {
        std::string name;
        std::string pwd;
        bool ok;
    } cases[] = {
        {"ab", "secret-pass", false},
        {std::string(33, 'a'), "secret-pass", false},
        {"bad name", "secret-pass", false},
        {"名字很好", "secret-pass", false},
        {UniqueName(), "short", false},
        {taken, "secret-pass", false},
        {UniqueName("ok"), "长长的中文密码", true},
    };
    for (const auto& c : cases) {
        Json env = Call(1100, {{"username", c.name}, {"pwd", EncryptPassword(c.pwd)}});
        EXPECT_EQ(env["code"] == 1, c.ok) << c.name << " " << env.dump();
        if (c.ok) {
            EXPECT_GT(env["data"]["uid"].get<int64_t>(), 0);
            EXPECT_EQ(env["data"]["username"], c.name);
        }
    }
    // A password sent without encryption is refused, and the message must name the field.
    Json plain = Call(1100, {{"username", UniqueName()}, {"pwd", "plain text password"}});
    EXPECT_EQ(plain["code"], 0);
    EXPECT_NE(plain["msg"].get<std::string>().find("pwd"), std::string::npos);
}

TEST_P(AccountTest, PasswordIsStoredOnlyAsArgon2idHash) {
    const std::string password = "a-very-distinct-password-42";
    Player p = NewPlayer(password);
    auto db = Qel::Server::Database::Open(DatabaseUrl());
    ASSERT_TRUE(db.ok()) << db.error();
    // Stays empty if the user is not found; the prefix check below then fails, so the lambda need
    // not report it.
    std::string hash;
    auto st = db.value()->Transact(false, [&](Qel::Server::DbTx& tx) -> Eng::Status {
        auto u = Qel::Server::Store::FindUser(tx, p.uid);
        if (u.ok() && u->has_value()) hash = (*u)->pwhash;
        return {};
    });
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find(password), std::string::npos);
    if (GetParam() == "sqlite") {
        // In WAL mode SQLite puts new rows in the -wal file until a checkpoint, so the main file
        // alone might not hold this account yet.
        for (const char* file : {"server.sqlite", "server.sqlite-wal"}) {
            std::ifstream in(mDir / file, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(bytes.find(password), std::string::npos) << file;
        }
    }
}

TEST_P(AccountTest, LoginIssuesDistinctTokensAndRefusesWrongPasswords) {
    Player p = NewPlayer("right-password");
    Json again = Call(1101, {{"username", p.name}, {"pwd", EncryptPassword("right-password")}});
    ASSERT_EQ(again["code"], 1);
    std::string second = again["data"]["token"];
    EXPECT_NE(second, p.token);
    EXPECT_EQ(second.size(), 64u);
    EXPECT_EQ(again["data"]["uid"], p.uid);
    // Both sessions work.
    Player twin{p.uid, second, p.name};
    EXPECT_EQ(Call(2000, {}, &p)["code"], 1);
    EXPECT_EQ(Call(2000, {}, &twin)["code"], 1);
    // A known name with a wrong password and an unknown name must get the same reply, so that it
    // does not reveal which names exist.
    for (const auto& [name, pwd] : std::vector<std::pair<std::string, std::string>>{
             {p.name, "wrong-password"}, {UniqueName("nobody"), "right-password"}}) {
        Json env = Call(1101, {{"username", name}, {"pwd", EncryptPassword(pwd)}});
        EXPECT_EQ(env["code"], 0);
        EXPECT_EQ(env["msg"], "用户名或密码错误");
    }
}

TEST_P(AccountTest, ExpiredSessionAsksToLogInAgain) {
    Player p = NewPlayer();
    auto db = Qel::Server::Database::Open(DatabaseUrl());
    ASSERT_TRUE(db.ok());
    auto st = db.value()->Transact(true, [&](Qel::Server::DbTx& tx) -> Eng::Status {
        // 1000 seconds after the epoch is still in 1970, so the player's sessions have long
        // expired.
        auto r = tx.Run("UPDATE sessions SET expires_at = ? WHERE uid = ?", {int64_t{1000}, p.uid});
        if (!r.ok()) return Eng::Fail(r.error());
        return {};
    });
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(Call(2000, {}, &p)["code"], 2);
}

TEST_P(AccountTest, UseExtendsTheSessionToThirtyDays) {
    Player p = NewPlayer();
    auto db = Qel::Server::Database::Open(DatabaseUrl());
    ASSERT_TRUE(db.ok());
    int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Runs one statement in its own transaction and copies the rows out, since they are read after
    // the transaction has ended.
    auto run = [&](const std::string& sql, const Qel::Server::SqlParams& params) {
        Qel::Server::SqlRows rows;
        auto st = db.value()->Transact(true, [&](Qel::Server::DbTx& tx) -> Eng::Status {
            auto r = tx.Run(sql, params);
            if (!r.ok()) return Eng::Fail(r.error());
            rows = r.value();
            return {};
        });
        EXPECT_TRUE(st.ok());
        return rows;
    };
    // A session last used two days ago that would end in an hour.
    run("UPDATE sessions SET expires_at = ?, last_used = ? WHERE uid = ?",
        {now + 3600, now - 2 * 86400, p.uid});
    EXPECT_EQ(Call(2000, {}, &p)["code"], 1);
    auto rows = run("SELECT expires_at FROM sessions WHERE uid = ?", {p.uid});
    ASSERT_EQ(rows.size(), 1u);
    // 30 * 86400 is 2,592,000 s. Had the call not extended the session, expires_at would still be
    // now + 3600.
    EXPECT_GE(rows[0].Int(0), now + 30 * 86400 - 60);
}

TEST_P(AccountTest, LoginAttemptsPerAccountAreThrottled) {
    // Comes before NewPlayer, whose login must count on the halted clock. The default of 100000
    // per address leaves the account limit as the one in reach.
    UseOwnBuckets();
    Player p = NewPlayer();  // login attempt 1 of the account
    auto login = [&](const std::string& pwd) {
        return Call(1101, {{"username", p.name}, {"pwd", EncryptPassword(pwd)}});
    };
    // Attempts 2 to 10 get the ordinary code 0, so the limit of ten is reached but not passed.
    for (int attempt = 2; attempt <= 10; ++attempt) EXPECT_EQ(login("wrong-password")["code"], 0) << attempt;
    // The 11th in the minute is refused, the right password too.
    Json refused = login("secret-pass");
    EXPECT_EQ(refused["code"], 3);
    EXPECT_EQ(refused["msg"], "尝试次数过多，请稍后再试");
    // Another account from the same address is not held back.
    EXPECT_GT(NewPlayer().uid, 0);
    // The next minute counts anew.
    *mNow += 60;
    EXPECT_EQ(login("secret-pass")["code"], 1);
}

TEST_P(AccountTest, LoginAttemptsPerAddressAreThrottled) {
    UseOwnBuckets(30);
    // A fresh name for each attempt keeps the per-account count at one, so only the address limit
    // of 30 can be met.
    auto login = [&] {
        return Call(1101, {{"username", UniqueName()}, {"pwd", EncryptPassword("whatever-pass")}});
    };
    for (int attempt = 1; attempt <= 30; ++attempt) EXPECT_EQ(login()["code"], 0) << attempt;
    Json refused = login();
    EXPECT_EQ(refused["code"], 3);
    EXPECT_EQ(refused["msg"], "尝试次数过多，请稍后再试");
    // Registering counts against the address as well.
    EXPECT_EQ(Call(1100, {{"username", UniqueName()}, {"pwd", EncryptPassword("secret-pass")}})["code"], 3);
    // Another address in the same minute is not held back.
    std::string first = mFrom;
    // Only the address changes and the clock stays put, so code 0 instead of 3 shows that the
    // count is kept per address.
    mFrom = UniqueLoopbackAddress();
    EXPECT_EQ(login()["code"], 0);
    // The next minute counts anew.
    mFrom = first;
    *mNow += 60;
    // Code 0 is the ordinary refusal of an unknown name: the attempt was examined, not throttled.
    EXPECT_EQ(login()["code"], 0);
}

TEST_P(AccountTest, OutsideLoginNeedsDevLoginAndAValidToken) {
    auto token = Eng::DevLoginToken::Make("夜行者");
    if (!token.ok()) GTEST_SKIP() << "development login is off in this build";
    // The order matters: the cases below change entries by index, 0 for type, 2 for access_token
    // and 3 for username.
    Fields fields{{"type", "106"},
                  {"openid", token->kid},
                  {"access_token", token->macKey},
                  {"username", "夜行者"},
                  {"nickname", "夜行者"}};
    // Development login has not been switched on for the server yet, so even a good token is
    // refused.
    Json refused = Call(1103, fields);
    EXPECT_EQ(refused["code"], 0);

    StartServer(true);
    Json first = Call(1103, fields);
    ASSERT_EQ(first["code"], 1) << first.dump();
    EXPECT_GT(first["data"]["uid"].get<int64_t>(), 0);
    EXPECT_EQ(first["data"]["token"].get<std::string>().size(), 64u);
    EXPECT_EQ(first["data"]["nickname"], "夜行者");
    // The same openid must lead back to the account of the first login.
    Json second = Call(1103, fields);
    EXPECT_EQ(second["data"]["uid"], first["data"]["uid"]);
    // From here each copy changes one field of a login that has just succeeded, so that field
    // alone explains the refusal.
    Fields forged = fields;
    forged[2].second = std::string(64, '0');
    EXPECT_EQ(Call(1103, forged)["code"], 0);
    Fields renamed = fields;
    // The openid and token stay as issued for the first name, so this is refused only if the token
    // is bound to the name.
    renamed[3].second = "别人";
    EXPECT_EQ(Call(1103, renamed)["code"], 0);
    Fields wrongType = fields;
    wrongType[0].second = "105";
    EXPECT_EQ(Call(1103, wrongType)["code"], 0);
}

}  // namespace
}  // namespace QelTest
