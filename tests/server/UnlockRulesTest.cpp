// Unlocks follow the story: role unlocks, prop collection and role restores are accepted
// only at items of chapters the player has opened, as the story rules name them, and ids
// wider than 31 bits are refused instead of wrapping onto real roles; the answer lists every
// asked role that is unlocked.
#include <set>

#include "ServerTestSupport.h"

namespace QelTest {
namespace {

class UnlockRulesTest : public ServerTest {
protected:
    Json Unlock(const Player& p, const std::string& roleids, int chapterid, int conid) {
        return Call(2240,
                    {{"roleids", roleids},
                     {"conid", std::to_string(conid)},
                     {"chapterid", std::to_string(chapterid)}},
                    &p);
    }
};
QEL_SERVER_BACKENDS(UnlockRulesTest);

TEST_P(UnlockRulesTest, UnlocksNeedAnOpenedChapterAndAnItemOfIt) {
    Player p = NewPlayer();
    // Nothing opened yet: nothing can be unlocked or collected.
    EXPECT_EQ(Unlock(p, "[1,2,3]", 101, 1001)["code"], 0);
    EXPECT_EQ(Call(2160, {{"sceneid", "50"}, {"proid", "501"}}, &p)["code"], 0);

    Call(2100, {}, &p);  // opens chapter 101
    struct Case {
        std::string roleids;
        int chapterid;
        int conid;
    } refused[] = {
        {"[1]", 999999, 1001},         // no such chapter
        {"[1]", 102, 3001},            // a chapter not opened
        {"[1]", 101, 4001},            // an item of another chapter
        {"[4294981079]", 101, 1001},   // wraps to no role, but is no 31-bit id
        {"[4294967298]", 101, 1001},   // would wrap to role 2
        {"[2147483648]", 101, 1001},   // one past 31 bits
        {"[-4294967294]", 101, 1001},  // negative, would wrap to role 2
        {"[18446744073709551618]", 101, 1001},
    };
    for (const auto& c : refused) {
        Json env = Unlock(p, c.roleids, c.chapterid, c.conid);
        EXPECT_EQ(env["code"], 0) << c.roleids << " " << c.chapterid << " " << c.conid << " " << env.dump();
    }
    EXPECT_EQ(Call(2245, {}, &p)["data"], Json::parse("[]"));

    // A restore only where the story restores that role.
    Fields restoreElsewhere{{"chapterid", "101"}, {"type", "102"}, {"roleid", "2"}, {"conid", "1001"}};
    EXPECT_EQ(Call(2230, restoreElsewhere, &p)["code"], 0);
    Fields restoreThere{{"chapterid", "101"}, {"type", "102"}, {"roleid", "2"}, {"conid", "1005"}};
    EXPECT_EQ(Call(2230, restoreThere, &p)["code"], 1);

    EXPECT_EQ(Unlock(p, "[2]", 101, 1002)["code"], 1);
    EXPECT_EQ(Call(2245, {}, &p)["data"], Json::parse("[2]"));
    EXPECT_EQ(Call(2160, {{"sceneid", "50"}, {"proid", "501"}}, &p)["code"], 1);
}

TEST_P(UnlockRulesTest, AClientRecordingTheAnswerAsksOncePerRole) {
    Player p = NewPlayer();
    Call(2100, {}, &p);
    ASSERT_EQ(Unlock(p, "[1,2]", 101, 1001)["code"], 1);  // unlocked on an earlier installation
    // A fresh client knows none of them: it asks for the roles of each item it has not
    // recorded, and records what the answer lists.
    std::set<int> recorded;
    int requests = 0;
    for (int conid : {1001, 1002, 1003, 1004}) {
        std::vector<int> missing;
        for (int id : {1, 2})
            if (!recorded.count(id)) missing.push_back(id);
        if (missing.empty()) continue;
        ++requests;
        Json env = Unlock(p, Json(missing).dump(), 101, conid);
        ASSERT_EQ(env["code"], 1) << env.dump();
        for (int id : env["data"]) recorded.insert(id);
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(recorded, (std::set<int>{1, 2}));
}

}  // namespace
}  // namespace QelTest
