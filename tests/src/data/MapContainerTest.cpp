// MapContainer lookups, their log lines, and the lazily built containers of the roots.
#include <gtest/gtest.h>

#include "DataTestContext.h"
#include "src/data/MapContainer.h"

using namespace Qel;
using QelTest::ContextScope;

namespace {

// Looks up records in MapContainer, both built directly over an array and reached through the
// accessors of the base and reading roots. Each root is parsed from a short JSON text with
// ContextScope::Make. Only the logging test keeps a ContextScope alive, because its hook is what
// collects the error lines.
TEST(MapContainer, FirstRecordOfAnIdStays) {
    auto maps = ContextScope::Make<JGameDataMaps>(
        R"({"roles":[{"roleid":1,"rolename":"first"},{"roleid":1,"rolename":"second"},{"roleid":2}]})");
    const auto& roles = maps->RoleContainer();
    EXPECT_EQ(roles.Count(), 2u);
    EXPECT_EQ(roles.TryGetData(1)->rolename, "first");
    std::shared_ptr<JRoleMap> out;
    EXPECT_TRUE(roles.TryGetData(2, out));
    EXPECT_FALSE(roles.TryGetData(3, out));
    // The lookup of id 2 had filled this pointer, so null here shows that a failed lookup clears
    // it.
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(roles.ContainsId(2));
    EXPECT_FALSE(roles.ContainsId(3));
    MapContainer<JRoleMap> grown(maps->roles);
    auto extra = std::make_shared<JRoleMap>();
    extra->roleid = 2;
    auto fresh = std::make_shared<JRoleMap>();
    fresh->roleid = 3;
    // One list covers three cases: a repeated id, where the record already present stays, a new
    // id, which is added, and a null entry, which is skipped.
    grown.AddNewData({extra, fresh, nullptr});
    EXPECT_NE(grown.TryGetData(2), extra);
    EXPECT_EQ(grown.TryGetData(3), fresh);
}

TEST(MapContainer, LogsEmptyAndMissingIds) {
    ContextScope scope;
    auto maps = ContextScope::Make<JReadDataMaps>(R"({"replies":[{"conid":5}]})");
    const auto& replies = maps->ReplyConsContainer();
    struct Case {
        std::optional<int> id;
        // Switches only the line about a missing id. The line about an empty id is logged either
        // way, so id 0 without it logs one line, and no id with it logs two, the second naming id
        // 0.
        bool debugInfo;
        bool found;
        std::vector<std::string> logs;
    } cases[] = {
        {5, true, true, {}},
        {6, true, false, {"查询到缺失数据, type=JConInfo,id==6"}},
        {6, false, false, {}},
        {0, false, false, {"id 为空，这是不允许的状态，请检查"}},
        {std::nullopt,
         true,
         false,
         {"id 为空，这是不允许的状态，请检查", "查询到缺失数据, type=JConInfo,id==0"}},
    };
    for (const auto& c : cases) {
        // The scope spans all cases, so lines of the previous case must go first.
        scope.errors.clear();
        EXPECT_EQ(replies.GetMapDataById(c.id, c.debugInfo) != nullptr, c.found);
        // Shows an absent id as -1, to tell it from the case with id 0.
        EXPECT_EQ(scope.errors, c.logs) << c.id.value_or(-1);
    }
    scope.errors.clear();
    EXPECT_EQ(replies.TryGetData(6), nullptr);  // the quiet form logs nothing
    EXPECT_TRUE(scope.errors.empty());
}

TEST(MapContainer, RootContainersAreBuiltOnceOverTheirArrays) {
    auto base = ContextScope::Make<JGameDataMaps>(
        R"({"roles":[{"roleid":1}],"goods":[{"goodsid":2}],"scenes":[{"sceneid":3}],"proslist":[{"proid":4}]})");
    // Equal addresses show that the second call returns the same container and does not build
    // another.
    EXPECT_EQ(&base->RoleContainer(), &base->RoleContainer());
    EXPECT_EQ(base->RoleContainer().TryGetData(1), base->roles[0]);  // the same shared record
    EXPECT_TRUE(base->GoodContainer().ContainsId(2));
    EXPECT_TRUE(base->PanoramaContainer().ContainsId(3));
    EXPECT_TRUE(base->PropContainer().ContainsId(4));
    // Built on first use: records added to the array later are not seen.
    base->roles.push_back(std::make_shared<JRoleMap>());
    base->roles.back()->roleid = 9;
    EXPECT_FALSE(base->RoleContainer().ContainsId(9));

    auto read = ContextScope::Make<JReadDataMaps>(
        R"({"chapters":[{"chapterid":1}],"branchs":[{"branchid":2}],"chapterstruct":[{"chapterid":3,"nodelist":[{"conid":31}]}],"replies":[{"conid":4}]})");
    EXPECT_TRUE(read->ChapterContainer().ContainsId(1));
    EXPECT_TRUE(read->BranchContainer().ContainsId(2));
    EXPECT_EQ(read->ChapterStructContainer().TryGetData(3)->nodelist[0]->conid, 31);
    EXPECT_TRUE(read->ReplyConsContainer().ContainsId(4));
}

}  // namespace
