// Story progression through the protocol alone, on the fixture story: playthroughs to each
// ending, replay, choices, branch and role checks, unlocks, saves (also concurrent ones)
// and the chapter overview.
#include <thread>

#include "ServerTestSupport.h"

namespace QelTest {
namespace {

// Plays the fixture story through real requests and checks where the server puts the player after
// each step. The helpers each wrap one command and return the envelope unchecked, so tests can
// look at refusals too; ExpectAt checks an answer that carries a position. Progress is kept by the
// server per player, so the order of calls matters: a chapter must be opened before Save or Commit
// accepts it. From chapter 101, option 11 leads through side room 202 and option 12 through 201,
// and both routes meet in 102.
class StoryTest : public ServerTest {
protected:
    Json StartRead(const Player& p, bool replay = false) {
        return Call(2100, replay ? Fields{{"replay", "1"}} : Fields{}, &p);
    }
    // `chapterid` is the chapter just finished, not the one wanted: Next with 202 answers a
    // position in 102.
    Json Next(const Player& p, int chapterid) {
        std::string req = "{\"chapterid\":" + std::to_string(chapterid) + ",\"lineid\":0,\"time\":\"0\"}";
        return Call(2115, {{"data", EncryptData(req)}}, &p);
    }
    Json Commit(const Player& p, int chapterid, int conid, int opid) {
        return Call(2205,
                    {{"chapterid", std::to_string(chapterid)},
                     {"conid", std::to_string(conid)},
                     {"opid", std::to_string(opid)}},
                    &p);
    }
    Json Save(const Player& p, int chapterid, int conid) {
        std::string info =
            "{\"title\":\"\",\"novelid\":1010,\"chapterid\":" + std::to_string(chapterid) +
            ",\"conid\":" + std::to_string(conid) +
            ",\"conindex\":0,\"index\":0,\"storeid\":0,\"bgid\":0,\"skyid\":0,\"bgmid\":0,\"cont\":\"\"}";
        return Call(2130, {{"storeinfo", EncryptData(info)}}, &p);
    }
    // Shares command 2230 with RoleCheck; leaving out "type" makes it a branch check.
    Json BranchCheck(const Player& p, int chapterid, int conid) {
        return Call(2230, {{"chapterid", std::to_string(chapterid)}, {"conid", std::to_string(conid)}}, &p);
    }
    // Type 101 gives the role another name and 102 changes it again at a later point; other types
    // are refused.
    Json RoleCheck(const Player& p, int chapterid, int type, int roleid, int conid) {
        return Call(2230,
                    {{"chapterid", std::to_string(chapterid)},
                     {"type", std::to_string(type)},
                     {"roleid", std::to_string(roleid)},
                     {"conid", std::to_string(conid)}},
                    &p);
    }
    // In these tests resulttype is 1 when Next leads from 201, 202 or 301 back into 102, and 0 for
    // a start, a diversion or the step from 101 to 102.
    static void ExpectAt(const Json& env, int chapterid, int conid, int resulttype = 0) {
        ASSERT_EQ(env["code"], 1) << env.dump();
        // Checked before the members are read, because showinfo is null when there is nowhere to
        // go.
        ASSERT_TRUE(env["data"]["showinfo"].is_object()) << env.dump();
        EXPECT_EQ(env["data"]["showinfo"]["chapterid"], chapterid) << env.dump();
        EXPECT_EQ(env["data"]["showinfo"]["conid"], conid) << env.dump();
        EXPECT_EQ(env["data"]["resulttype"], resulttype) << env.dump();
    }
};
QEL_SERVER_BACKENDS(StoryTest);

TEST_P(StoryTest, PlaythroughThroughSideRoomAndDeathToTheGoodEnding) {
    Player p = NewPlayer();
    EXPECT_EQ(Call(2010, {}, &p)["data"]["isreading"], 0);
    ExpectAt(StartRead(p), 101, 0);
    EXPECT_EQ(Call(2010, {}, &p)["data"]["isreading"], 1);

    // The repeated 2 is answered once and the unknown role 77 is left out without refusing the
    // command.
    Json roles = Call(2240, {{"roleids", "[1,2,2,77]"}, {"conid", "1001"}, {"chapterid", "101"}}, &p);
    EXPECT_EQ(roles["data"], Json::parse("[1,2]"));

    Json chose = Commit(p, 101, 1003, 11);
    ASSERT_EQ(chose["code"], 1);
    EXPECT_EQ(chose["data"]["replyconids"], Json::parse("[9001]"));
    // Option 11 opens no chapter at once; its effect shows later, in the branch check at 1006.
    EXPECT_TRUE(chose["data"]["showinfo"].is_null());
    EXPECT_EQ(Commit(p, 101, 1003, 11)["data"], chose["data"]);  // a repeat changes nothing

    Json renamed = RoleCheck(p, 101, 101, 2, 1004);
    ASSERT_EQ(renamed["code"], 1) << renamed.dump();
    // The answer lists the open roles, not just the one asked about, so role 1 comes back as well.
    EXPECT_EQ(renamed["data"], Json::parse(R"([{"roleid":1,"rolename":"林晓","level":0},
                                              {"roleid":2,"rolename":"神秘人","level":0}])"));
    Json restored = RoleCheck(p, 101, 102, 2, 1005);
    EXPECT_EQ(restored["data"][1]["rolename"], "陌生人");
    // Reading the user data again shows that the new name was stored and not merely answered.
    EXPECT_EQ(Call(2000, {}, &p)["data"]["openroles"], restored["data"]);

    // Option 11 was chosen, so the branch check diverts to the side room.
    ExpectAt(BranchCheck(p, 101, 1006), 202, 0);
    // The side room returns to conid 3002 inside chapter 102, whereas the way through 201 enters
    // it at 0.
    ExpectAt(Next(p, 202), 102, 3002, 1);

    Json death = Commit(p, 102, 3002, 21);
    EXPECT_EQ(death["data"]["showinfo"]["chapterid"], 301);
    ExpectAt(Next(p, 301), 102, 3002, 1);  // back at the branch point that led to the death

    // The same branch point accepts a second, different choice after the death; this one leads to
    // chapter 401.
    Json good = Commit(p, 102, 3002, 22);
    EXPECT_EQ(good["data"]["replyconids"], Json::parse("[9101]"));
    EXPECT_EQ(good["data"]["showinfo"]["chapterid"], 401);
    Json end = Next(p, 401);
    ASSERT_EQ(end["code"], 1);
    // An ending has no next position, so showinfo is null and the finish fields carry the result.
    EXPECT_TRUE(end["data"]["showinfo"].is_null());
    EXPECT_EQ(end["data"]["finishtype"], 3);
    EXPECT_EQ(end["data"]["finishintro"], "你活了下来。");

    Json overview = Call(2025, {{"chapterid", "102"}}, &p);
    ASSERT_EQ(overview["code"], 1);
    EXPECT_EQ(overview["data"]["endnum"], 2);
    // One of the two endings is reached: the death in 301 does not count as one.
    EXPECT_EQ(overview["data"]["uendnum"], 1);
    EXPECT_FLOAT_EQ(overview["data"]["progress"].get<float>(), 1.0f);
    // The death stays in the history next to the later choice.
    ASSERT_EQ(overview["data"]["options"].size(), 2u);
    EXPECT_EQ(overview["data"]["options"][0]["opid"], 21);
    EXPECT_EQ(overview["data"]["options"][0]["opchapterid"], 301);
    EXPECT_EQ(overview["data"]["options"][1]["opid"], 22);
    // Reaching an ending marks the novel complete, although a death was on the way.
    EXPECT_EQ(Call(2010, {}, &p)["data"]["iscomplete"], 1);
}

TEST_P(StoryTest, ReplayThroughTheStairsToTheDarkEndingKeepsEndingsRolesAndProps) {
    Player p = NewPlayer();
    StartRead(p);
    Commit(p, 101, 1003, 11);
    Call(2240, {{"roleids", "[3]"}, {"conid", "1001"}, {"chapterid", "101"}}, &p);
    EXPECT_EQ(Call(2160, {{"sceneid", "50"}, {"proid", "501"}}, &p)["code"], 1);
    // The rename belongs to the first run; after the replay starts, role 2 must be missing from
    // the open roles.
    RoleCheck(p, 101, 101, 2, 1004);
    ExpectAt(BranchCheck(p, 101, 1006), 202, 0);
    Next(p, 202);
    Commit(p, 102, 3002, 22);
    EXPECT_EQ(Next(p, 401)["data"]["finishtype"], 3);

    ExpectAt(StartRead(p, true), 101, 0);
    Json overview = Call(2025, {{"chapterid", "101"}}, &p);
    // Endings belong to the player and outlast a replay, while choices and progress belong to the
    // run and start again empty.
    EXPECT_EQ(overview["data"]["uendnum"], 1);
    EXPECT_TRUE(overview["data"]["options"].empty());
    EXPECT_FLOAT_EQ(overview["data"]["progress"].get<float>(), 0.0f);
    EXPECT_EQ(Call(2245, {}, &p)["data"], Json::parse("[3]"));
    EXPECT_EQ(Call(2165, {}, &p)["data"][0]["proid"], 501);
    EXPECT_EQ(Call(2000, {}, &p)["data"]["openroles"],
              Json::parse(R"([{"roleid":3,"rolename":"老张","level":0}])"));

    // Unlike option 11, this one answers two replies and moves the player to chapter 201 at once.
    Json stairs = Commit(p, 101, 1003, 12);
    EXPECT_EQ(stairs["data"]["replyconids"], Json::parse("[9002,9003]"));
    EXPECT_EQ(stairs["data"]["showinfo"]["chapterid"], 201);
    // Option 11 is no longer chosen in this run: the branch check does not divert.
    Json noDivert = BranchCheck(p, 101, 1006);
    // Not diverting is a normal answer with code 1 and a null showinfo, not a refusal.
    ASSERT_EQ(noDivert["code"], 1);
    EXPECT_TRUE(noDivert["data"]["showinfo"].is_null());
    ExpectAt(Next(p, 201), 102, 0, 1);  // back to the main line
    Commit(p, 102, 3002, 23);
    Json dark = Next(p, 402);
    EXPECT_EQ(dark["data"]["finishtype"], 2);
    EXPECT_EQ(dark["data"]["finishintro"], "黑暗吞没了一切。");
    // The dark ending adds to the good one of the first run, giving 2.
    EXPECT_EQ(Call(2025, {}, &p)["data"]["uendnum"], 2);
}

TEST_P(StoryTest, StartReadContinuesAtTheSavedPosition) {
    Player p = NewPlayer();
    StartRead(p);
    EXPECT_EQ(Save(p, 101, 1004)["code"], 1);
    // Without the replay flag, StartRead resumes at the saved conid instead of the chapter's
    // start.
    ExpectAt(StartRead(p), 101, 1004);
    Json overview = Call(2025, {}, &p);
    EXPECT_EQ(overview["data"]["storeinfo"]["chapterid"], 101);
    EXPECT_EQ(overview["data"]["storeinfo"]["conid"], 1004);
    // Only opened chapters are listed, so 102 is absent until Next opens it below.
    ASSERT_EQ(overview["data"]["openchapters"].size(), 1u);
    EXPECT_EQ(overview["data"]["openchapters"][0]["chapterid"], 101);
    EXPECT_EQ(overview["data"]["openchapters"][0]["islock"], 0);
    EXPECT_EQ(overview["data"]["openchapters"][0]["iscomplete"], 0);
    ExpectAt(Next(p, 101), 102, 0);
    overview = Call(2025, {}, &p);
    EXPECT_EQ(overview["data"]["openchapters"][0]["iscomplete"], 1);
    // Moving on replaces the saved position: the player resumes at the start of 102, not at 1004.
    ExpectAt(StartRead(p), 102, 0);
}

TEST_P(StoryTest, RefusesCommandsOutsideTheStoryOrThePlayersReach) {
    Player p = NewPlayer();
    StartRead(p);
    // Each case is refused for the reason its message part names. The third, option 22 at 3002, is
    // a valid choice elsewhere in these tests and fails here only because chapter 102 is not open.
    struct Case {
        int cmd;
        Fields fields;
        std::string msgPart;
    } cases[] = {
        {2205, {{"chapterid", "101"}, {"conid", "1003"}, {"opid", "99"}}, "unknown option"},
        {2205, {{"chapterid", "101"}, {"conid", "1002"}, {"opid", "11"}}, "has no options"},
        {2205, {{"chapterid", "102"}, {"conid", "3002"}, {"opid", "22"}}, "not opened"},
        {2205, {{"chapterid", "101"}, {"conid", "1003"}}, "missing field opid"},
        {2230, {{"chapterid", "101"}, {"type", "103"}, {"roleid", "2"}, {"conid", "1004"}}, "101 or 102"},
        {2230,
         {{"chapterid", "101"}, {"type", "101"}, {"roleid", "2"}, {"conid", "1002"}},
         "renames no role"},
        {2230, {{"chapterid", "555"}, {"conid", "1"}}, "unknown chapter"},
        {2160, {{"sceneid", "51"}, {"proid", "501"}}, "not in scene"},
        {2160, {{"sceneid", "50"}, {"proid", "999"}}, "unknown prop"},
        {2240, {{"roleids", "1,2"}, {"conid", "1"}, {"chapterid", "101"}}, "JSON array"},
        {2025, {{"chapterid", "777"}}, "unknown chapter"},
    };
    for (const auto& c : cases) {
        Json env = Call(c.cmd, c.fields, &p);
        EXPECT_EQ(env["code"], 0) << c.cmd << " " << env.dump();
        EXPECT_NE(env["msg"].get<std::string>().find(c.msgPart), std::string::npos) << env.dump();
    }
    // Saves have their own loop because their fields travel encrypted: an unknown chapter, a conid
    // of another chapter, and a chapter not yet opened.
    for (auto [chapterid, conid, part] : std::vector<std::tuple<int, int, std::string>>{
             {555, 1, "unknown chapter"}, {101, 4001, "is not in chapter"}, {102, 3001, "not opened"}}) {
        Json env = Save(p, chapterid, conid);
        EXPECT_EQ(env["code"], 0);
        EXPECT_NE(env["msg"].get<std::string>().find(part), std::string::npos) << env.dump();
    }
    EXPECT_EQ(Next(p, 102)["code"], 0);  // not opened yet
    ExpectAt(StartRead(p), 101, 0);      // nothing of the above moved the position
}

TEST_P(StoryTest, UnlockRoleAnswersEveryAskedRoleNowUnlocked) {
    Player p = NewPlayer();
    EXPECT_EQ(Call(2245, {}, &p)["data"], Json::parse("[]"));
    StartRead(p);
    EXPECT_EQ(Call(2240, {{"roleids", "[2]"}, {"conid", "1001"}, {"chapterid", "101"}}, &p)["data"],
              Json::parse("[2]"));
    // Role 2 is already unlocked but is answered again: the reply covers the asked roles now open,
    // not just the new ones.
    EXPECT_EQ(Call(2240, {{"roleids", "[1,2]"}, {"conid", "1001"}, {"chapterid", "101"}}, &p)["data"],
              Json::parse("[1,2]"));
    // The answer follows the order asked and drops the unknown 77.
    EXPECT_EQ(Call(2240, {{"roleids", "[2,1,77]"}, {"conid", "1001"}, {"chapterid", "101"}}, &p)["data"],
              Json::parse("[2,1]"));
    // The full list reads [1,2] although role 2 was unlocked first.
    EXPECT_EQ(Call(2245, {}, &p)["data"], Json::parse("[1,2]"));
    EXPECT_EQ(StartRead(p)["data"]["unlockrole"], Json::parse("[1,2]"));
    Call(2160, {{"sceneid", "50"}, {"proid", "502"}}, &p);
    // The repeat is intended: finding the same prop twice must leave one entry.
    Call(2160, {{"sceneid", "50"}, {"proid", "502"}}, &p);
    Json props = Call(2165, {}, &p);
    ASSERT_EQ(props["data"].size(), 1u);
    EXPECT_EQ(props["data"][0]["title"], "信封");
    EXPECT_EQ(props["data"][0]["sceneid"], 50);
}

TEST_P(StoryTest, GroupedSavesOfManyPlayersLandAndRefuseAlone) {
    std::vector<Player> players;
    for (int i = 0; i < 4; ++i) {
        players.push_back(NewPlayer());
        StartRead(players.back());
    }
    std::atomic<int> ok{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    // Eight threads share four players, two each: threads 0 and 4 both save for player 0, so saves
    // of one player also overlap.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                // A chapter not yet opened is refused inside the shared transaction, undoing only itself.
                bool bad = i == 3;
                // The good saves stay within 1001 to 1006, the conids used in chapter 101: t=7 and
                // i=5 give 12 % 6 = 0, hence 1001.
                Json env =
                    bad ? Save(players[t % 4], 102, 3001) : Save(players[t % 4], 101, 1001 + (t + i) % 6);
                (env["code"] == 1 ? ok : refused)++;
            }
        });
    }
    // Joined before the counts are read, and before the locals that the threads hold by reference
    // go away.
    for (auto& th : threads) th.join();
    // 8 threads with 6 saves make 48; each thread has one bad save at i == 3, leaving 40 accepted
    // and 8 refused.
    EXPECT_EQ(ok.load(), 40);
    EXPECT_EQ(refused.load(), 8);
    // Which save came last is open, so the check is only that the player no longer stands at conid
    // 0.
    for (const auto& p : players) EXPECT_NE(StartRead(p)["data"]["showinfo"]["conid"], 0);
}

TEST_P(StoryTest, ConcurrentSavesOfOnePlayerAllLand) {
    Player p = NewPlayer();
    StartRead(p);
    const int conids[] = {1001, 1002, 1003, 1004, 1005, 1006};
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                // Each thread starts one conid further on, so threads in step save different
                // positions for the same player.
                if (Save(p, 101, conids[(t + i) % 6])["code"] == 1) ++ok;
            }
        });
    }
    for (auto& th : threads) th.join();
    // 6 threads with 8 saves each: all 48 must be accepted, so no save may be refused because
    // another is running.
    EXPECT_EQ(ok.load(), 48);
    Json at = StartRead(p);
    int conid = at["data"]["showinfo"]["conid"];
    // Any of the six conids may have been saved last, but a value outside the list would mean a
    // lost or mixed position.
    EXPECT_NE(std::find(std::begin(conids), std::end(conids), conid), std::end(conids));
}

}  // namespace
}  // namespace QelTest
