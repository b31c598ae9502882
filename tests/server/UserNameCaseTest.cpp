// Account names match without regard to ASCII case: one account per name in any case, the
// spelling of the registration kept, and accounts from before the rule that differ only in
// case still log in by their exact spelling.
#include "ServerTestSupport.h"
#include "server/store/Database.h"
#include "server/store/Store.h"

namespace QelTest {
namespace {

using Qel::Server::Database;
using Qel::Server::DbTx;

class UserNameCaseTest : public ServerTest {
protected:
    Json Register(const std::string& name, const std::string& pwd) {
        return Call(1100, {{"username", name}, {"pwd", EncryptPassword(pwd)}});
    }
    Json Login(const std::string& name, const std::string& pwd) {
        return Call(1101, {{"username", name}, {"pwd", EncryptPassword(pwd)}});
    }
};
QEL_SERVER_BACKENDS(UserNameCaseTest);

class UserNameCaseSqliteTest : public UserNameCaseTest {};
INSTANTIATE_TEST_SUITE_P(Sqlite, UserNameCaseSqliteTest, ::testing::Values(std::string("sqlite")));

TEST_P(UserNameCaseTest, NamesMatchWithoutRegardToCase) {
    std::string name = "Case_" + UniqueName("Mixed");
    std::string lower = Qel::Server::Store::NameKey(name);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(Register(name, "secret-pass")["code"], 1);
    EXPECT_EQ(Register(lower, "other-pass")["code"], 0);
    EXPECT_EQ(Register(upper, "other-pass")["code"], 0);
    for (const auto& spelling : {name, lower, upper}) {
        Json login = Login(spelling, "secret-pass");
        ASSERT_EQ(login["code"], 1) << spelling << " " << login.dump();
        EXPECT_EQ(login["data"]["username"], name);  // as registered
    }
    EXPECT_EQ(Login(upper, "other-pass")["code"], 0);
}

TEST_P(UserNameCaseSqliteTest, AccountsThatDifferOnlyInCaseKeepLoggingIn) {
    std::string name = "tw_" + UniqueName("x");
    std::string twin = "Tw" + name.substr(2);
    std::string third = "tW" + name.substr(2);
    ASSERT_EQ(Register(name, "first-pass")["code"], 1);
    ASSERT_EQ(Register(third, "second-pass")["code"], 0);  // one account per name in any case
    Player first{Login(name, "first-pass")["data"]["uid"].get<int64_t>(), "", name};
    Player second = NewPlayer("second-pass");
    // A database of before the rule: two accounts whose names differ only in case.
    {
        auto db = Database::Open(mDbUrl);
        ASSERT_TRUE(db.ok()) << db.error();
        auto st = db.value()->Transact(true, [&](DbTx& tx) -> Eng::Status {
            for (const char* sql :
                 {"UPDATE users SET username = ? WHERE uid = ?", "DROP TABLE user_name_keys",
                  "DELETE FROM schema_version WHERE version = 2"}) {
                Qel::Server::SqlParams params;
                if (std::string(sql).rfind("UPDATE", 0) == 0) params = {twin, second.uid};
                auto r = tx.Run(sql, params);
                if (!r.ok()) return Eng::Fail(r.error());
            }
            return {};
        });
        ASSERT_TRUE(st.ok()) << st.error();
    }
    StartServer();  // applies the migration again
    Json a = Login(first.name, "first-pass");
    Json b = Login(twin, "second-pass");
    ASSERT_EQ(a["code"], 1) << a.dump();
    ASSERT_EQ(b["code"], 1) << b.dump();
    EXPECT_EQ(a["data"]["uid"], first.uid);
    EXPECT_EQ(b["data"]["uid"], second.uid);
    EXPECT_EQ(b["data"]["username"], twin);
    // A third spelling is taken, and logs in to one of the two.
    EXPECT_EQ(Register(third, "third-pass")["code"], 0);
    int64_t lowest = std::min(first.uid, second.uid);
    EXPECT_EQ(Login(third, lowest == first.uid ? "first-pass" : "second-pass")["data"]["uid"], lowest);
}

}  // namespace
}  // namespace QelTest
