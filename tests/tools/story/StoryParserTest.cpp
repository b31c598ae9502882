// The story source reader: format errors name file and line, ids stay put when other
// lines are edited or inserted.
#include <gtest/gtest.h>

#include "tools/story/StoryParser.h"

using namespace Qel::Story;

namespace {

// Feeds story text straight from memory to the parser and checks the items, ids and messages that
// come out; "a.qel" is just the name the messages carry. ParseErrors runs the two steps in their
// needed order, first reading the text and then assigning ids, and both add to one list, so an
// empty list means that neither complained. Most tests put HEAD in front of their own lines. The
// release test goes one step further and cuts copies of a parsed source down to a release.
std::vector<Diagnostic> ParseErrors(const std::string& text, StorySource* out = nullptr) {
    StorySource s;
    std::vector<Diagnostic> d;
    StoryParser::ParseText(s, "a.qel", text, d);
    StoryParser::AssignIds(s, d);
    // The source is handed out even when there were errors, so a test can look at what was kept.
    if (out) *out = s;
    return d;
}

// Declares the speaker "lin" and opens chapter c1, so lines added after it can be dialogue or
// items at once. It takes two lines, which makes the first added line number 3.
const std::string HEAD = "@role lin name=林\n@chapter c1 index=1\n";

}  // namespace

TEST(StoryParser, FormatErrorsNameFileLineAndProblem) {
    struct Case {
        std::string text;  // after HEAD (lines start at 3)
        int line;          // expected line
        std::string what;  // expected part of the message
    } cases[] = {
        {"你好。 [colour red]\n", 3, "unknown attribute [colour]"},
        {"你好。\n@teleport far\n", 4, "unknown directive @teleport"},
        {"@image\n", 3, "needs a file name"},
        {"> 孤零零的选项\n", 3, "must follow a narration or dialogue line"},
        {"lin: 去吗？\n>  -> c2\n", 4, "option without a title"},
        {"lin: 去吗？\n> 去 -> 第二章\n", 4, "is not a chapter key"},
        {"lin: 好。 [time soon]\n", 3, "[time] needs whole seconds"},
        {"一 [#x]\n二 [#x]\n", 4, "label #x is used twice"},
        {"@chapter c1 index=2\n", 3, "chapter \"c1\" is defined twice"},
        {"@chapter c9 index=abc\n", 3, "index= needs a whole number"},
        {"[bg room.png]\n", 3, "attributes at the end of the file belong to no item"},
        {"@rename lin\n", 3, "@rename needs a role key and the new name"},
    };
    for (const auto& c : cases) {
        auto d = ParseErrors(HEAD + c.text);
        ASSERT_FALSE(d.empty()) << c.text;
        EXPECT_EQ(d[0].pos.file, "a.qel") << c.text;
        EXPECT_EQ(d[0].pos.line, c.line) << c.text;
        EXPECT_NE(d[0].text.find(c.what), std::string::npos) << c.text << " -> " << d[0].text;
    }
    // This text goes without HEAD, because HEAD would already have opened a chapter. It also fixes
    // the full printed form: file, line, level and message.
    auto outside = ParseErrors("夜里很静。\n");
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_EQ(outside[0].Format(), "a.qel:1: error: text outside a chapter (write @chapter first)");
}

TEST(StoryParser, ItemDirectivesMakeTheirKindAndItemNumberReadsLikeIt) {
    using Qel::eConType;
    // An expected empty scene or target also stands for a key that is absent. For @rename and
    // @restore the first word becomes the role, and what follows is the text with its inner spaces
    // kept: "lin 新 名字" gives the role "lin" and the text "新 名字".
    struct Case {
        std::string line;    // after HEAD
        eConType type;       // kind of the one item made
        std::string text;    // its text
        std::string role;    // its role
        std::string scene;   // ext scene=
        std::string target;  // ext target=
    } cases[] = {
        {"@image pic/a b.png", eConType::Image2, "pic/a b.png", "", "", ""},
        {"@video v.mp4", eConType::Video3, "v.mp4", "", "", ""},
        {"@propimage p.png", eConType::PropImage10, "p.png", "", "", ""},
        {"@splash 第一章", eConType::ChapterSplash, "第一章", "", "", ""},
        {"@door type=Normal", eConType::Door, "", "", "", ""},
        {"@run level=easy", eConType::RunGame, "", "", "", ""},
        {"@wood", eConType::WoodGame, "", "", "", ""},
        {"@phone 喂", eConType::Phone, "喂", "", "", ""},
        {"@panorama hall", eConType::Panorama, "", "", "hall", ""},
        {"@check c2 any=x", eConType::BranchPoint100, "", "", "", "c2"},
        {"@rename lin 新 名字", eConType::ChangeCharacter101, "新 名字", "lin", "", ""},
        {"@restore lin", eConType::RecoverCharacter102, "", "lin", "", ""},
        // "@item N" takes its words the way the directive of kind N does.
        {"@item 36 hall", eConType::Panorama, "", "", "hall", ""},
        {"@item 101 lin 新名", eConType::ChangeCharacter101, "新名", "lin", "", ""},
        {"@item 2 a.png", eConType::Image2, "a.png", "", "", ""},
        {"@item 160 一句话", eConType::Chat160, "一句话", "", "", ""},
    };
    for (const auto& c : cases) {
        StorySource s;
        auto d = ParseErrors(HEAD + c.line + "\n", &s);
        // "@check c2" passes although no chapter c2 exists. The parser only reads the key, and
        // finding dangling targets is left to the linter.
        EXPECT_TRUE(d.empty()) << c.line << " -> " << (d.empty() ? "" : d[0].text);
        ASSERT_EQ(s.chapters.size(), 1u) << c.line;
        ASSERT_EQ(s.chapters[0].items.size(), 1u) << c.line;
        const SourceItem& it = s.chapters[0].items[0];
        EXPECT_EQ(it.type, c.type) << c.line;
        EXPECT_EQ(it.text, c.text) << c.line;
        EXPECT_EQ(it.role, c.role) << c.line;
        // at() throws for a missing key, so count() is asked first and an absent key compares as
        // empty.
        EXPECT_EQ(it.ext.count("scene") ? it.ext.at("scene") : "", c.scene) << c.line;
        EXPECT_EQ(it.ext.count("target") ? it.ext.at("target") : "", c.target) << c.line;
    }
    // The message names @panorama although the line says @item 36, which shows that the numbered
    // form goes by the rules of the named directive.
    auto d = ParseErrors(HEAD + "@item 36\n");
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].text, "@panorama needs a scene key");
}

TEST(StoryParser, LinesAttributesOptionsAndReplies) {
    StorySource s;
    // The ten directive and text lines make five items. The first line holds only attributes, so
    // they go to the narration after it. The option lines and their indented replies belong to the
    // question and make no items of their own.
    auto d = ParseErrors(HEAD +
                             "[bg room.png anim=enlarge focus=10,20] [music night.ogg]\n"
                             "夜里很静。 [sky rain] [over black_slow up] [addon shake movie]\n"
                             "lin(smile): 来{split}吧 [voice a.ogg b.ogg] [stage lin(smile) me] [call]\n"
                             "lin: 去吗？ [time 8]\n"
                             "> 去 -> c2 [#go]\n"
                             "  lin(fear): 走。\n"
                             "  路很黑。 [voice r.ogg]\n"
                             "> 不去\n"
                             "\\lin: 这不是台词。\n"
                             "@rename lin 神秘 人\n",
                         &s);
    ASSERT_TRUE(d.empty()) << d[0].Format();
    auto& items = s.chapters[0].items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].bg, "room.png");
    EXPECT_EQ(items[0].bgArgs.at("anim"), "enlarge");
    EXPECT_EQ(items[0].music, "night.ogg");
    EXPECT_EQ(items[0].sky, "rain");
    // The second word of [over black_slow up] ends up here, apart from the effect name.
    EXPECT_EQ(items[0].overto, "up");
    EXPECT_EQ(items[0].addons, (std::vector<std::string>{"shake", "movie"}));
    EXPECT_EQ(items[1].type, Qel::eConType::Dialogue1);
    EXPECT_EQ(items[1].emoji, "smile");
    EXPECT_EQ(items[1].voices.size(), 2u);
    EXPECT_EQ(items[1].stage.size(), 2u);
    EXPECT_TRUE(items[1].call);
    EXPECT_EQ(items[2].optime, 8);
    // Both indented lines went to the first option. The reply without a speaker has an empty role,
    // and the second option has no target.
    ASSERT_EQ(items[2].options.size(), 2u);
    EXPECT_EQ(items[2].options[0].target, "c2");
    EXPECT_EQ(items[2].options[0].label, "go");
    ASSERT_EQ(items[2].options[0].replies.size(), 2u);
    EXPECT_EQ(items[2].options[0].replies[0].role, "lin");
    EXPECT_EQ(items[2].options[0].replies[1].role, "");
    EXPECT_EQ(items[2].options[0].replies[1].voices, (std::vector<std::string>{"r.ogg"}));
    // The leading backslash stops "lin:" from being read as a speaker. The line becomes narration,
    // and the backslash itself is dropped from the text.
    EXPECT_EQ(items[3].type, Qel::eConType::Aside0);
    EXPECT_EQ(items[3].text, "lin: 这不是台词。");
    EXPECT_EQ(items[4].type, Qel::eConType::ChangeCharacter101);
    EXPECT_EQ(items[4].text, "神秘 人");
}

TEST(StoryParser, EditingOrInsertingALineKeepsTheOtherIds) {
    const std::string before = HEAD +
                               "第一句。\n"
                               "lin: 第二句。\n"
                               "第一句。\n"
                               "lin: 去吗？\n"
                               "> 去\n"
                               "  好。\n"
                               "> 不去\n"
                               "结尾。 [#end]\n"
                               "@chapter c2 index=2\n"
                               "另一章。\n";
    // Differs from the first text in four places: a new line at the top, a reworded second line, a
    // reworded question and a reworded labelled ending. Because of the new line, item n of the old
    // text is item n+1 of this one.
    const std::string after = HEAD +
                              "新插入的一句。\n"
                              "第一句。\n"
                              "lin: 第二句，改过了。\n"
                              "第一句。\n"
                              "lin: 去不去？\n"
                              "> 去\n"
                              "  好。\n"
                              "> 不去\n"
                              "结尾改了。 [#end]\n"
                              "@chapter c2 index=2\n"
                              "另一章。\n";
    StorySource a, b;
    ASSERT_TRUE(ParseErrors(before, &a).empty());
    ASSERT_TRUE(ParseErrors(after, &b).empty());
    auto& x = a.chapters[0].items;
    auto& y = b.chapters[0].items;
    EXPECT_EQ(x[0].id, y[1].id);  // unchanged line after an inserted one
    EXPECT_NE(x[1].id, y[2].id);  // the edited line (unlabelled) gets a new id ...
    EXPECT_EQ(x[2].id, y[3].id);  // ... the repeated text keeps its own
    // Equal texts in one chapter still need different ids, so the text alone cannot decide the id
    // of a repeated line.
    EXPECT_NE(x[0].id, x[2].id);
    EXPECT_NE(x[3].id, y[4].id);                        // the reworded question ...
    EXPECT_EQ(x[3].options[0].id, y[4].options[0].id);  // ... keeps its options and replies
    EXPECT_EQ(x[3].options[1].id, y[4].options[1].id);
    EXPECT_EQ(x[3].options[0].replies[0].id, y[4].options[0].replies[0].id);
    EXPECT_EQ(x[4].id, y[5].id);  // labelled: text edits keep the id
    // Edits in c1 do not reach the ids of c2.
    EXPECT_EQ(a.chapters[1].items[0].id, b.chapters[1].items[0].id);
    // Pins the exact string an id is made from. It holds the chapter key and the text but no line
    // number, which is why an inserted line moves nothing. Changing its format would give unedited
    // lines new ids, even if all the comparisons above still held.
    EXPECT_EQ(x[0].id, StoryParser::DeriveId("c1/t0::第一句。"));
}

TEST(StoryParser, ExplicitIdsAndCollisionsAreReported) {
    StorySource s;
    auto d = ParseErrors(HEAD + "一。 [id 42]\n二。 [id 42]\n", &s);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].pos.line, 4);
    EXPECT_NE(d[0].text.find("item id 42 is already used at a.qel:3"), std::string::npos);
    EXPECT_EQ(s.chapters[0].items[0].id, 42);
}

TEST(StoryParser, ReleaseKeepsLaterChaptersItemsAndTextsOut) {
    StorySource s;
    ASSERT_TRUE(
        ParseErrors(
            HEAD + "旧文本。 [changed 2 新文本。]\n后加的。 [since 2]\n@chapter c2 index=2 since=3\n二。\n",
            &s)
            .empty());
    // ApplyRelease changes the source it is given, so each release works on its own copy. Ids were
    // assigned before the copies were made, so the item whose text changes in release 2 has the
    // same id in both.
    StorySource r1 = s, r2 = s;
    StoryParser::ApplyRelease(r1, 1);
    StoryParser::ApplyRelease(r2, 2);
    // Chapter c2 starts with release 3, so it is gone from both copies. The item marked since 2 is
    // missing only from release 1.
    ASSERT_EQ(r1.chapters.size(), 1u);
    ASSERT_EQ(r1.chapters[0].items.size(), 1u);
    EXPECT_EQ(r1.chapters[0].items[0].text, "旧文本。");
    ASSERT_EQ(r2.chapters[0].items.size(), 2u);
    EXPECT_EQ(r2.chapters[0].items[0].text, "新文本。");
    EXPECT_EQ(r2.chapters[0].items[0].id, r1.chapters[0].items[0].id);
    EXPECT_EQ(r2.chapters.size(), 1u);
}
