// The demo story, compiled by the real qel-pack in the test and served by the real server,
// played through the protocol alone to each ending: the death branch (back to the branch
// point that led there, choosing again), side branches returning to the main line, role
// renames, saves, and replays that keep the endings reached. The choices come from the
// compiled story rules, not from hard-coded ids; one run's chapters are also written out.
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "ServerTestSupport.h"
#include "engine/io/Crypto.h"
#include "server/story/StoryRules.h"

namespace QelTest {
namespace {

namespace fs = std::filesystem;
using Qel::Server::RuleChapter;
using Qel::Server::StoryRules;

// The demo compiled once for the whole suite; empty with the compiler's output on failure.
struct CompiledDemo {
    fs::path dir;     // output folder of the build
    std::string log;  // the compiler's output
    bool ok = false;  // whether the build succeeded
    ~CompiledDemo() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

const CompiledDemo& Demo() {
    static CompiledDemo demo;  // removed at exit
    static const bool built = [] {
        std::random_device rd;
        demo.dir = fs::temp_directory_path() / ("qel-demo-build-" + std::to_string(rd()));
        const fs::path log = demo.dir.string() + ".log";
        const std::string command = std::string("'") + QEL_PACK_PROGRAM + "' build '" + QEL_SOURCE_DIR +
                                    "/content/demo' --out '" + demo.dir.string() + "' > '" + log.string() +
                                    "' 2>&1";
        demo.ok = std::system(command.c_str()) == 0;
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        demo.log = ss.str();
        std::error_code ec;
        fs::remove(log, ec);
        return true;
    }();
    (void)built;
    return demo;
}

// What a run aims at: options to take, options to leave, and whether to die once first.
struct Route {
    int ending = 0;         // the ending chapter aimed at
    std::set<int> take;     // options needed on the way
    std::set<int> avoid;    // options that would divert elsewhere
    bool dieFirst = false;  // take the option leading to a death once, then choose again
};

// What a run saw.
struct RunLog {
    int ending = 0;                  // ending chapter reached (0: none)
    std::vector<int> chapters;       // chapters read, in order
    bool died = false;               // a death chapter was read
    bool returnedFromDeath = false;  // and reading went on at the branch point that led there
    int sideReturns = 0;             // side branches that returned to the main line
};

class DemoPlaythroughTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const CompiledDemo& demo = Demo();
        ASSERT_TRUE(demo.ok) << "qel-pack build content/demo failed:\n" << demo.log;
        mContent = demo.dir / "server";
        auto rules = StoryRules::Load(mContent / "story.json");
        ASSERT_TRUE(rules.ok()) << rules.error();
        mRules = std::make_unique<StoryRules>(std::move(rules.value()));
        StartServer();  // the same database, now with the demo's content
    }

    const RuleChapter& Chapter(int id) const {
        const RuleChapter* c = mRules->Chapter(id);
        EXPECT_NE(c, nullptr) << "chapter " << id;
        return *c;
    }
    bool IsSide(const RuleChapter& c) const { return !c.IsMainLine() && !c.IsDeath() && !c.IsEnding(); }

    // The ending chapter of an ending kind (9 nice, 10 normal, 11 bad).
    const RuleChapter* EndingOfKind(int stype) const {
        for (const auto& c : mRules->Chapters())
            if (c.stype == stype && c.IsEnding()) return &c;
        return nullptr;
    }

    // The route to an ending, read from the rules: an option leading there is taken; for a
    // branch check diverting there, its conditions are met and the earlier checks of its
    // chapter are kept from diverting.
    Route RouteTo(const RuleChapter& ending) const {
        Route r;
        r.ending = ending.chapterid;
        for (const auto& c : mRules->Chapters()) {
            for (const auto& bp : c.branchpoints)
                for (const auto& o : bp.options)
                    if (o.chapterid == ending.chapterid) r.take.insert(o.opid);
            std::vector<const Qel::Server::RuleBranchCheck*> before;
            for (int conid : c.conids) {
                const auto* check = c.BranchCheck(conid);
                if (!check) continue;
                if (check->chapterid == ending.chapterid) {
                    if (!check->anyOf.empty()) r.take.insert(check->anyOf.front());
                    r.take.insert(check->allOf.begin(), check->allOf.end());
                    r.avoid.insert(check->noneOf.begin(), check->noneOf.end());
                    for (const auto* earlier : before) {
                        EXPECT_FALSE(earlier->anyOf.empty())
                            << "check at " << earlier->conid << " always diverts before " << conid;
                        r.avoid.insert(earlier->anyOf.begin(), earlier->anyOf.end());
                    }
                }
                before.push_back(check);
            }
        }
        EXPECT_FALSE(r.take.empty() && r.avoid.empty() && !ending.IsEnding()) << ending.chapterid;
        return r;
    }

    // The option to take at a branch point: a needed one; else one that neither leaves a
    // needed path nor ends or kills, preferring a side branch not yet read in this run.
    int Choose(const Qel::Server::RuleBranchPoint& bp, const Route& route, const std::set<int>& read,
               bool& dieNow) const {
        if (dieNow) {
            for (const auto& o : bp.options)
                if (o.chapterid && Chapter(o.chapterid).IsDeath()) {
                    dieNow = false;
                    return o.opid;
                }
        }
        for (const auto& o : bp.options)
            if (route.take.count(o.opid)) return o.opid;
        int stay = 0, side = 0;
        for (const auto& o : bp.options) {
            if (route.avoid.count(o.opid)) continue;
            if (o.chapterid == 0) {
                if (!stay) stay = o.opid;
            } else if (IsSide(Chapter(o.chapterid)) && !read.count(o.chapterid) && !side) {
                side = o.opid;
            }
        }
        return side ? side : stay;
    }

    Json Next(const Player& p, int chapterid) {
        return Call(2115,
                    {{"data", EncryptData("{\"chapterid\":" + std::to_string(chapterid) +
                                          ",\"lineid\":0,\"time\":\"0\"}")}},
                    &p);
    }
    Json Save(const Player& p, int chapterid, int conid) {
        return Call(
            2130,
            {{"storeinfo", EncryptData("{\"title\":\"\",\"novelid\":" + std::to_string(mRules->NovelId()) +
                                       ",\"chapterid\":" + std::to_string(chapterid) +
                                       ",\"conid\":" + std::to_string(conid) +
                                       ",\"conindex\":0,\"index\":0,\"storeid\":0,\"bgid\":0,"
                                       "\"skyid\":0,\"bgmid\":0,\"cont\":\"\"}")}},
            &p);
    }

    // Reads from the answer of StartRead to an ending, item by item, the way the client
    // does: role checks, choices, branch checks, and NextChapter at each chapter's end.
    RunLog Play(const Player& p, const Json& start, const Route& route) {
        RunLog log;
        std::set<int> read;
        bool dieNow = route.dieFirst;
        int deathOrigin = 0, deathOriginChapter = 0;
        Json at = start;
        for (int steps = 0; steps < 200; ++steps) {
            EXPECT_EQ(at["code"], 1) << at.dump();
            if (at["code"] != 1 || !at["data"]["showinfo"].is_object()) break;
            const int chapterid = at["data"]["showinfo"]["chapterid"];
            const int startConid = at["data"]["showinfo"]["conid"];
            const RuleChapter& chapter = Chapter(chapterid);
            log.chapters.push_back(chapterid);
            read.insert(chapterid);
            auto pos = std::find(chapter.conids.begin(), chapter.conids.end(), startConid);
            if (startConid == 0) pos = chapter.conids.begin();
            EXPECT_NE(pos, chapter.conids.end()) << "item " << startConid << " is not in " << chapterid;
            if (pos == chapter.conids.end()) break;
            if (log.died && !log.returnedFromDeath) {
                log.returnedFromDeath = chapterid == deathOriginChapter && startConid == deathOrigin &&
                                        at["data"]["resulttype"] == 1;
            }
            EXPECT_EQ(Save(p, chapterid, *pos)["code"], 1) << chapterid << "/" << *pos;

            Json moved;  // an answer that moves reading to another chapter
            for (; pos != chapter.conids.end() && moved.is_null(); ++pos) {
                const int conid = *pos;
                if (const auto* rc = chapter.RoleCheck(conid)) {
                    Json roles = Call(2230,
                                      {{"chapterid", std::to_string(chapterid)},
                                       {"type", std::to_string(static_cast<int>(rc->type))},
                                       {"roleid", std::to_string(rc->roleid)},
                                       {"conid", std::to_string(conid)}},
                                      &p);
                    EXPECT_EQ(roles["code"], 1) << roles.dump();
                    const bool rename = rc->type == Qel::eConType::ChangeCharacter101;
                    const std::string want = rename ? rc->rolename : mRules->Role(rc->roleid)->rolename;
                    // A restored role that was never unlocked leaves the list; if listed, it has its own
                    // name.
                    bool listed = false;
                    for (const auto& r : roles["data"]) {
                        if (r["roleid"] != rc->roleid) continue;
                        listed = true;
                        EXPECT_EQ(r["rolename"], want) << roles.dump();
                    }
                    if (rename) {
                        EXPECT_TRUE(listed) << roles.dump();
                    }
                }
                if (const auto* bp = chapter.BranchPoint(conid)) {
                    const int opid = Choose(*bp, route, read, dieNow);
                    EXPECT_NE(opid, 0) << "no option to take at " << conid;
                    EXPECT_EQ(Save(p, chapterid, conid)["code"], 1);
                    Json chose = Call(2205,
                                      {{"chapterid", std::to_string(chapterid)},
                                       {"conid", std::to_string(conid)},
                                       {"opid", std::to_string(opid)}},
                                      &p);
                    EXPECT_EQ(chose["code"], 1) << chose.dump();
                    const auto& option = *std::find_if(bp->options.begin(), bp->options.end(),
                                                       [&](const auto& o) { return o.opid == opid; });
                    EXPECT_EQ(chose["data"]["title"], option.title);
                    EXPECT_EQ(chose["data"]["replyconids"], Json(option.replyconids));
                    if (option.chapterid) {
                        EXPECT_EQ(chose["data"]["showinfo"]["chapterid"], option.chapterid) << chose.dump();
                        if (Chapter(option.chapterid).IsDeath()) {
                            deathOrigin = conid;
                            deathOriginChapter = chapterid;
                        }
                        moved = chose;
                    } else {
                        EXPECT_TRUE(chose["data"]["showinfo"].is_null()) << chose.dump();
                    }
                }
                if (const auto* bc = chapter.BranchCheck(conid)) {
                    Json check = Call(
                        2230, {{"chapterid", std::to_string(chapterid)}, {"conid", std::to_string(conid)}},
                        &p);
                    EXPECT_EQ(check["code"], 1) << check.dump();
                    if (check["data"]["showinfo"].is_object()) {
                        EXPECT_EQ(check["data"]["showinfo"]["chapterid"], bc->chapterid);
                        moved = check;
                    }
                }
            }
            if (!moved.is_null()) {
                at = moved;
                continue;
            }
            // The chapter's end.
            at = Next(p, chapterid);
            EXPECT_EQ(at["code"], 1) << at.dump();
            if (chapter.IsEnding()) {
                EXPECT_TRUE(at["data"]["showinfo"].is_null()) << at.dump();
                EXPECT_EQ(at["data"]["finishtype"], chapter.finishtype);
                EXPECT_EQ(at["data"]["finishtitle"], chapter.finishtitle);
                EXPECT_EQ(at["data"]["finishintro"], chapter.finishintro);
                log.ending = chapterid;
                return log;
            }
            if (chapter.IsDeath()) log.died = true;
            if (IsSide(chapter) && at["data"]["showinfo"].is_object()) {
                EXPECT_EQ(at["data"]["resulttype"], 1) << at.dump();
                const int back = at["data"]["showinfo"]["chapterid"];
                const RuleChapter* expected = chapter.nextchapterid ? mRules->Chapter(chapter.nextchapterid)
                                                                    : mRules->NextMainChapter(chapter);
                EXPECT_EQ(back, expected ? expected->chapterid : 0) << "after side branch " << chapterid;
                EXPECT_EQ(at["data"]["showinfo"]["conid"], chapter.nextconid) << at.dump();
                if (Chapter(back).IsMainLine()) ++log.sideReturns;
            }
        }
        ADD_FAILURE() << "the run did not reach an ending";
        return log;
    }

    std::unique_ptr<StoryRules> mRules;  // the compiled demo's rules
};
QEL_SERVER_BACKENDS(DemoPlaythroughTest);

TEST_P(DemoPlaythroughTest, PlaysToEveryEndingThroughDeathAndSideBranchesKeepingEndingsOnReplay) {
    // The chapters of the first run, written out from content/demo by hand so that a change
    // in how routes are derived from the rules cannot go unnoticed: up the stairs to the
    // fourth floor (side branch), back to chapter 2; trusting her, and having heard the piano,
    // leads into the music room and back to her message; answering it opens the chat, which
    // returns to chapter 3; fleeing down the stairs dies, reading goes on at that choice,
    // ringing the bell with her trust earned ends nicely.
    const std::vector<int> niceRun = {1101, 1201, 1102, 1202, 1102, 1203, 1103, 1301, 1103, 1401};
    struct Aim {
        int stype;                  // ending kind
        bool dieFirst;              // die once on the way
        std::vector<int> chapters;  // the chapters to read, when written out
    } aims[] = {{9, true, niceRun}, {10, false, {}}, {11, false, {}}};
    Player p = NewPlayer();
    std::set<int> readEver;
    int reached = 0;
    for (const auto& aim : aims) {
        SCOPED_TRACE("ending kind " + std::to_string(aim.stype));
        const RuleChapter* ending = EndingOfKind(aim.stype);
        ASSERT_NE(ending, nullptr) << "the demo has no ending of kind " << aim.stype;
        Route route = RouteTo(*ending);
        route.dieFirst = aim.dieFirst;

        Json start = Call(2100, reached ? Fields{{"replay", "1"}} : Fields{}, &p);
        ASSERT_EQ(start["code"], 1) << start.dump();
        EXPECT_EQ(start["data"]["showinfo"]["chapterid"], mRules->FirstMainChapter()->chapterid);
        EXPECT_EQ(start["data"]["showinfo"]["conid"], 0);
        if (reached) {  // replay keeps the endings reached and starts a clean run
            Json overview =
                Call(2025, {{"chapterid", std::to_string(mRules->FirstMainChapter()->chapterid)}}, &p);
            EXPECT_EQ(overview["data"]["uendnum"], reached);
            EXPECT_TRUE(overview["data"]["options"].empty()) << overview.dump();
        }

        RunLog log = Play(p, start, route);
        readEver.insert(log.chapters.begin(), log.chapters.end());
        EXPECT_EQ(log.ending, ending->chapterid);
        if (!aim.chapters.empty()) {
            EXPECT_EQ(log.chapters, aim.chapters);
        }
        EXPECT_GE(log.sideReturns, 1) << "no side branch returned to the main line";
        if (aim.dieFirst) {
            EXPECT_TRUE(log.died);
            EXPECT_TRUE(log.returnedFromDeath) << "reading did not go on at the branch point of the death";
        }
        ++reached;
        Json overview = Call(2025, {}, &p);
        EXPECT_EQ(overview["data"]["endnum"], mRules->EndingCount());
        EXPECT_EQ(overview["data"]["uendnum"], reached);
        if (ending->finishtype == 3) {
            EXPECT_EQ(Call(2010, {}, &p)["data"]["iscomplete"], 1);
        }
    }
    EXPECT_EQ(reached, mRules->EndingCount());
    EXPECT_EQ(Call(2010, {}, &p)["data"]["iscomplete"], 1);  // stays after later endings
    // Every chapter an option or a branch check leads to was read in one of the runs.
    for (const auto& c : mRules->Chapters()) {
        for (const auto& bp : c.branchpoints)
            for (const auto& o : bp.options)
                if (o.chapterid) {
                    EXPECT_TRUE(readEver.count(o.chapterid)) << "never read " << o.chapterid;
                }
        for (const auto& bc : c.branchchecks)
            EXPECT_TRUE(readEver.count(bc.chapterid)) << "never read " << bc.chapterid;
    }
}

TEST_P(DemoPlaythroughTest, StartReadContinuesAtTheLastSaveOfTheDemo) {
    Player p = NewPlayer();
    const RuleChapter& first = *mRules->FirstMainChapter();
    ASSERT_EQ(Call(2100, {}, &p)["code"], 1);
    ASSERT_GE(first.conids.size(), 3u);
    EXPECT_EQ(Save(p, first.chapterid, first.conids[2])["code"], 1);
    Json again = Call(2100, {}, &p);
    EXPECT_EQ(again["data"]["showinfo"]["chapterid"], first.chapterid);
    EXPECT_EQ(again["data"]["showinfo"]["conid"], first.conids[2]);
    const RuleChapter* second = mRules->NextMainChapter(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Save(p, second->chapterid, second->conids[0])["code"], 0);  // not opened yet
}

TEST_P(DemoPlaythroughTest, AnnouncesTheDemoArchivesThatDownloadWithTheAnnouncedSizeAndHash) {
    Json env = Call(1000, {{"resversion", "0"}, {"datversion", "0"}, {"hddversion", "0"}});
    ASSERT_EQ(env["code"], 1) << env.dump();
    int announced = 0;
    for (const char* kind : {"res", "dat", "hdd"}) {
        const Json& info = env["data"]["resinfo"][kind];
        if (!info.is_object()) continue;
        ++announced;
        HttpReply file = HttpCall("GET", info["url"].get<std::string>());
        ASSERT_EQ(file.status, 200) << kind;
        EXPECT_EQ(static_cast<int64_t>(file.body.size()), info["filesize"].get<int64_t>()) << kind;
        EXPECT_EQ(Eng::Crypto::Md5Hex(file.body), info["filehash"]) << kind;
        // A download broken off after the first half resumes with a range.
        const int64_t half = static_cast<int64_t>(file.body.size()) / 2;
        HttpReply rest = HttpCall("GET", info["url"].get<std::string>(), "",
                                  {"Range: bytes=" + std::to_string(half) + "-"});
        EXPECT_EQ(rest.status, 206) << kind;
        EXPECT_EQ(file.body.substr(half), rest.body) << kind;
    }
    EXPECT_GE(announced, 2) << "the demo announces its art and story data archives";
}

}  // namespace
}  // namespace QelTest
