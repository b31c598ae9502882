// Reading and writing records through the reflection: key matching, defaults, absent vs
// empty, enumerations, number conversions, declaration order and round trips.
#include <gtest/gtest.h>

#include <climits>

#include "src/data/JChapterUnlockInfo.h"
#include "src/data/JConInfo.h"
#include "src/data/JGameDataMaps.h"
#include "src/data/JOptionResult.h"
#include "src/data/JPackConfigInfo.h"
#include "src/data/JReadDataMaps.h"
#include "src/data/JResponse.h"
#include "src/data/JStartRead.h"
#include "src/data/JUserData.h"
#include "src/data/RecordJson.h"
#include "src/data/ReqNextChapter.h"

using namespace Qel;

namespace {

// Feeds JSON literals to RecordJson and checks the fields that come out and, in some tests, the
// text written back. Most tests go through Read, which unwraps the parse result. A failed parse is
// recorded as a non-fatal failure showing the error and the input, and a default record is
// returned, so the expectations after it still run. Input that should be refused goes straight to
// FromJson or FromJsonInto, because Read would report the refusal itself as a failure.
template <class T>
T Read(const std::string& json) {
    auto r = RecordJson::FromJson<T>(json);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error()) << " in " << json;
    return r.ok() ? std::move(r).value() : T{};
}

TEST(RecordJson, MatchesKeysWithoutLetterCaseAndIgnoresUnknownKeys) {
    // The unknown key holds an object with an array and a null inside. It stands before BgInfo, so
    // the whole value has to be skipped correctly for the later key to be read at all.
    auto c = Read<JConInfo>(
        R"({"CONID":7,"ChapterId":3,"Cont":"夜","mystery":{"deep":[1,2,{"x":null}]},"BgInfo":{"BGFILE":"a.png"}})");
    EXPECT_EQ(c.conid, 7);
    EXPECT_EQ(c.chapterid, 3);
    EXPECT_EQ(c.cont, "夜");
    ASSERT_TRUE(c.bginfo);
    EXPECT_EQ(c.bginfo->bgfile, "a.png");
    // The key of a member named after a C++ keyword.
    auto r = Read<JRoleDataInfo>(R"({"typeid":-1})");
    EXPECT_EQ(r.typeid_, -1);
}

TEST(RecordJson, MissingKeysKeepTheNamedDefaults) {
    auto role = Read<JRoleMap>(R"({"roleid":5})");
    EXPECT_EQ(role.rolename, "Na");
    EXPECT_EQ(role.intro, "暂无简介");
    EXPECT_EQ(role.age, 0);
    EXPECT_EQ(Read<JGoodInfo>("{}").decprice, -1);
    EXPECT_EQ(Read<ReqNextChapter>("{}").time, "0");
    // Weather: absent record is null; a record without skyid has TYPE_NULL (-2).
    EXPECT_FALSE(Read<JConInfo>(R"({"conid":1})").skyinfo);
    auto withEmptySky = Read<JConInfo>(R"({"conid":1,"skyinfo":{}})");
    ASSERT_TRUE(withEmptySky.skyinfo);
    EXPECT_EQ(withEmptySky.skyinfo->skyid, eWeatherType::TYPE_NULL);
    EXPECT_FALSE(withEmptySky.skyinfo->HasSky());
}

TEST(RecordJson, KeepsAbsentAndEmptyApart) {
    // A number where a record belongs leaves the member absent, as null does, and the parse as a
    // whole still succeeds, because Read expects ok for each row. Only an object, even an empty
    // one, creates the record.
    struct Case {
        const char* json;
        bool hasShowinfo;
    } cases[] = {{R"({})", false},
                 {R"({"showinfo":null})", false},
                 {R"({"showinfo":{}})", true},
                 {R"({"showinfo":5})", false}};
    for (const auto& c : cases) EXPECT_EQ(bool(Read<JStartRead>(c.json).showinfo), c.hasShowinfo) << c.json;
    // Absent writes as null, and reads back absent.
    JStartRead none;
    std::string text = RecordJson::ToJson(none);
    EXPECT_NE(text.find("\"showinfo\":null"), std::string::npos);
    EXPECT_FALSE(Read<JStartRead>(text).showinfo);
    // Null members of a record list are dropped; a null list is empty.
    auto maps = Read<JReadDataMaps>(R"({"chapters":[null,{"chapterid":2}],"replies":null})");
    // Two entries go in and one comes out, so index 0 is the record that stood second in the text.
    ASSERT_EQ(maps.chapters.size(), 1u);
    EXPECT_EQ(maps.chapters[0]->chapterid, 2);
}

TEST(RecordJson, ConvertsNumbersTheGameWay) {
    // Fractions are cut toward zero, so -3.9 gives -3 and not -4, and numeric strings follow the
    // same rule. Text without a number, null and arrays give 0. Values out of range stop at the
    // int limits: 4294967296 is 2^32, which would wrap to 0 in 32 bits, so expecting INT_MAX tells
    // clamping from wrapping.
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{"3", 3},
                 {"3.9", 3},
                 {"-3.9", -3},
                 {"\"12\"", 12},
                 {"\"-4.5\"", -4},
                 {"\"abc\"", 0},
                 {"\"\"", 0},
                 {"true", 1},
                 {"null", 0},
                 {"[1]", 0},
                 {"1e20", INT_MAX},
                 {"-1e20", INT_MIN},
                 {"4294967296", INT_MAX}};
    for (const auto& c : cases) {
        // The value is pasted in as raw JSON, so the quotes inside a case belong to it: "12" in
        // quotes tests a string, plain 3 a number.
        auto s = Read<JShowinfo>(std::string(R"({"conid":)") + c.value + "}");
        EXPECT_EQ(s.conid, c.expected) << c.value;
    }
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A detour through
    // double would end in 992. MD5 checks the opposite direction, a number read into a string
    // member.
    auto cfg = Read<JPackConfigInfo>(R"({"AllResSize":"9007199254740993","MD5":12})");
    EXPECT_EQ(cfg.AllResSize, 9007199254740993LL);  // a long id keeps every digit
    EXPECT_EQ(cfg.MD5, "12");
    EXPECT_FLOAT_EQ(Read<JBginfo>(R"({"rate":"1.5"})").rate, 1.5f);
    EXPECT_TRUE(Read<JShowinfo>(R"({"ShowSplash":1})").ShowSplash);
}

TEST(RecordJson, ReadsEnumerationsFromNumbers) {
    auto c = Read<JConInfo>(
        R"({"type":36,"optype":2,"effect":{"over":7,"overto":5,"addon":[1,8]},"skyinfo":{"skyid":13}})");
    EXPECT_EQ(c.type, eConType::Panorama);
    EXPECT_EQ(c.optype, eOptionType::Multi);
    EXPECT_EQ(c.effect->over, eOverType::TypeOpenUP);
    EXPECT_EQ(c.effect->addon, (std::vector<eAddonType>{eAddonType::TYPE_SHAKRE, eAddonType::Drunk}));
    EXPECT_EQ(c.skyinfo->skyid, eWeatherType::TYPE_RAINSTORM_SLOW);
    EXPECT_EQ(static_cast<int>(Read<JConInfo>(R"({"type":77})").type), 77);  // unnamed values are kept
}

TEST(RecordJson, WritesKeysInDeclarationOrder) {
    JShowinfo s;
    s.conid = 4;
    s.chapterid = 9;
    // The whole text is compared, so this also fixes that no spaces are written and that members
    // left at their defaults still appear.
    EXPECT_EQ(RecordJson::ToJson(s), R"({"conid":4,"chapterid":9,"vigor":0,"ShowSplash":false})");
    JResponse<std::vector<int>> r;
    r.data = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
    r.code = 1;
    // The quote and the line break must come out as two-character escapes, while the Chinese
    // character stays as it is. The expected raw string therefore holds real backslashes.
    r.msg = "好\"\n";
    EXPECT_EQ(RecordJson::ToJson(r), R"({"data":[1,2],"code":1,"msg":"好\"\n"})");
    // A derived record writes its base's keys first.
    std::string st = RecordJson::ToJson(JChapterStructMap{});
    EXPECT_LT(st.find("\"extdata\""), st.find("\"pconid\""));
    // The first 14 characters are the opening brace, the quoted key, the colon and the 0, so
    // chapterid must be the very first key.
    EXPECT_EQ(st.substr(0, 14), R"({"chapterid":0)");
}

TEST(RecordJson, RoundTripsNestedRecordsThroughLoops) {
    const std::string json =
        R"({"conid":1,"type":1,"roledata":{"say":{"roleid":2,"focus":[10,-20],"rate":1.25},"to":[{"roleid":2},{"roleid":3}]},
        "optionlist":[{"opid":11,"title":"开门","subinfo":{"chapterid":5,"extdata":{"achKey":"end","quick":1},
        "nodelist":[{"conid":50,"optionlist":[{"opid":12,"subinfo":null}]}]}}],"voices":["v1",""],"skyinfo":{"skyid":4}})";
    auto first = Read<JConInfo>(json);
    std::string written = RecordJson::ToJson(first);
    auto second = Read<JConInfo>(written);
    // The two written texts are compared, not the input, which leaves out defaulted keys and
    // contains line breaks. A value lost in the first read would be missing from both texts, so
    // the checks below look at the fields themselves.
    EXPECT_EQ(RecordJson::ToJson(second), written);
    ASSERT_EQ(second.optionlist.size(), 1u);
    // The loop in the types: an option's subinfo holds nodes, and those nodes have option lists of
    // their own. The inner null subinfo ends it.
    const auto& sub = second.optionlist[0]->subinfo;
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->extdata->achKey, "end");
    ASSERT_EQ(sub->nodelist.size(), 1u);
    EXPECT_EQ(sub->nodelist[0]->optionlist[0]->opid, 12);
    EXPECT_FALSE(sub->nodelist[0]->optionlist[0]->subinfo);
    EXPECT_EQ(second.roledata->say->foucsY(), -20);
    // An empty string is a value and stays in the list, unlike a null in a list of records.
    EXPECT_EQ(second.voices, (std::vector<std::string>{"v1", ""}));
}

TEST(RecordJson, RefusesTextThatHoldsNoRecordAndKeepsTheTarget) {
    // Some entries are broken JSON, others are valid JSON whose root is not an object, and the
    // last has more text after a complete object. The one cut off after "conid": names the very
    // member checked below, so a failed read must not have touched it.
    const char* bad[] = {"", "   ", "nul", "{\"conid\":", "[1,2]", "null", "\"text\"", "{} {}"};
    for (const char* text : bad) {
        JShowinfo s;
        s.conid = 42;
        EXPECT_FALSE(RecordJson::FromJsonInto(text, s).ok()) << text;
        EXPECT_EQ(s.conid, 42) << text;
    }
    // With a list as the target the rule turns round: the root must be an array and an object is
    // refused. Empty objects still count as records, hence two entries.
    EXPECT_FALSE(RecordJson::FromJson<std::vector<std::shared_ptr<JConInfo>>>("{}").ok());
    EXPECT_EQ(RecordJson::FromJson<std::vector<std::shared_ptr<JConInfo>>>("[{},{}]")->size(), 2u);
}

TEST(RecordJson, LongRecordListsKeepTheirOrder) {
    // Long lists are read on several threads; order, dropped members and nesting must hold.
    std::string json = R"({"replies":[)";
    for (int i = 1; i <= 3000; ++i) {
        json += "{\"conid\":" + std::to_string(i) + R"(,"optionlist":[{"opid":)" + std::to_string(i) + "}]},";
        // Adds a null and a 7 after each hundredth record, 60 entries in all that must be dropped.
        // Of the 3061 entries written, 3001 remain.
        if (i % 100 == 0) json += "null,7,";
    }
    // The last record carries no trailing comma, which keeps the array valid.
    json += R"({"conid":3001}]})";
    auto maps = Read<JReadDataMaps>(json);
    ASSERT_EQ(maps.replies.size(), 3001u);
    // Stops before record 3001, which has no optionlist, so at(0) would throw there. ASSERT ends
    // the test at the first misplaced record instead of reporting thousands.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(maps.replies[i]->conid, i + 1);
        ASSERT_EQ(maps.replies[i]->optionlist.at(0)->opid, i + 1);
    }
    EXPECT_EQ(maps.ReplyConsContainer().Count(), 3001u);
}

}  // namespace
