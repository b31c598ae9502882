// Loading the story rules: the fixture loads, and broken rules are refused with the JSON
// path of the fault.
#include <gtest/gtest.h>

#include "server/story/StoryRules.h"

namespace {

using Qel::Server::StoryRules;

// Loads the fixture story and checks its chapter order, endings and origins, then gives Parse a
// table of broken texts and looks for a telling part in each error. Both tests work on StoryRules
// directly, without a server or a player.
TEST(StoryRulesTest, FixtureLoadsWithItsOrder) {
    auto rules = StoryRules::Load(std::filesystem::path(QEL_SERVER_FIXTURES) / "content" / "story.json");
    ASSERT_TRUE(rules.ok()) << rules.error();
    EXPECT_EQ(rules->FirstMainChapter()->chapterid, 101);
    EXPECT_EQ(rules->NextMainChapter(*rules->Chapter(101))->chapterid, 102);
    // Chapter 201 lies off the main line, yet its next main chapter is 102, the same as for 101.
    EXPECT_EQ(rules->NextMainChapter(*rules->Chapter(201))->chapterid, 102);
    EXPECT_EQ(rules->NextMainChapter(*rules->Chapter(102)), nullptr);
    EXPECT_EQ(rules->EndingCount(), 2);
    EXPECT_TRUE(rules->Chapter(301)->IsDeath());
    EXPECT_EQ(rules->OriginOf(301, {}).conid, 3002);
}

TEST(StoryRulesTest, RefusesBrokenRulesNamingThePath) {
    // The object is left open on purpose: each case either closes it with "}" or first adds the
    // key that breaks it. Its conids are 10 and 11, so a branch point at 12 is refused.
    const std::string main = R"({"chapterid":1,"index":1,"conids":[10,11])";
    struct Case {
        std::string text;
        std::string errorPart;
    } cases[] = {
        {"[]", "not a JSON object"},
        {"{}", "$.chapters"},
        {R"({"chapters":[)" + main + R"(},{"chapterid":1}]})", "duplicate chapter"},
        {R"({"chapters":[)" + main +
             R"(,"branchpoints":[{"conid":10,"options":[{"opid":1,"chapterid":9}]}]}]})",
         "unknown chapter 9"},
        {R"({"chapters":[)" + main + R"(,"branchpoints":[{"conid":12,"options":[{"opid":1}]}]}]})",
         "not in conids"},
        {R"({"chapters":[)" + main + R"(,"branchpoints":[{"conid":10,"options":[]}]}]})", "needs options"},
        {R"({"chapters":[)" + main +
             R"(,"rolechecks":[{"conid":10,"type":101,"roleid":5,"rolename":"x"}]}]})",
         "unknown role"},
        {R"({"chapters":[)" + main + R"(,"stype":"4"}]})", "$.chapters[0].stype"},
        {R"({"chapters":[{"chapterid":1,"pchapterid":1}]})", "no main-line chapter"},
    };
    for (const auto& c : cases) {
        auto r = StoryRules::Parse(c.text);
        // ASSERT stops here if a text loads, because error() is meaningful only after a failure.
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().find(c.errorPart), std::string::npos) << c.text << " -> " << r.error();
    }
}

}  // namespace
