// Templates: every field kind reaches the component before Awake, nesting, scripts,
// references, theme values and styles, folder precedence, and error messages that
// name the file and the JSON path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SceneTestSupport.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "tests/engine/io/TempDir.h"

namespace Eng::Test {
namespace {

// Writes small JSON templates into two temporary folders, instantiates them through one
// TemplateLibrary and inspects the nodes and components that come out. SetUp registers Sample and
// Script, so those type names in the JSON resolve to the classes below. A test calls Write first
// and Instantiate after it, then reads either the node from value() or the message from error().
// The nodes live in the shared scene tree, which the base fixture empties in TearDown.
enum class Shape { Square = 0, Round = 1, Star = 2 };

// The plain numbers, the flag and the enums start with values that differ from those in the JSON
// of the first test, so a field the loader skipped fails its comparison.
class Sample : public Component {
public:
    int count = 0;
    float ratio = 0;
    bool flag = false;
    std::string label;
    Vec2 offset;
    Vec3 axis;
    Color tint;
    Shape shape = Shape::Square;
    // Registered with Field instead of Enum, so it has no name table and the JSON gives the
    // number: 1 becomes Shape::Round.
    Shape numberShape = Shape::Square;
    std::vector<std::string> words;
    std::vector<float> weights;
    // The JSON holds a node name for this pointer and for the two Refs below; the loader has to
    // turn it into the live object.
    Node* target = nullptr;
    Ref<Sample> peer;
    Ref<Node> anchorRef;
    int setterCalls = 0;
    // Stays at -1 if Awake never ran, which a length of 0 could not tell apart from an empty
    // label.
    int labelAtAwake = -1;  // label length seen by Awake
    // Registered as the field "title", so the loader calls this method instead of writing a
    // member. The prefix proves the call: "icon" ends up as "title:icon".
    void SetTitle(const std::string& t) {
        label = "title:" + t;
        ++setterCalls;
    }

protected:
    void Awake() override { labelAtAwake = static_cast<int>(label.size()); }
};

class Script : public Component {
public:
    Sample* sampleAtAwake = nullptr;  // the script sees the node's components in Awake
    float speed = 0;

protected:
    // Yields null if the node's Sample has not been added by the time the script wakes.
    void Awake() override { sampleAtAwake = node()->GetComponent<Sample>(); }
};

class Templates : public SceneTest {
protected:
    // Runs before each test, so the same type names are registered again every time. Registration
    // has to come before Instantiate, which looks the names up.
    void SetUp() override {
        SceneTest::SetUp();
        RegisterSceneComponents();
        ComponentRegistry::Register<Sample>("Sample")
            .Field("count", &Sample::count)
            .Field("ratio", &Sample::ratio)
            .Field("flag", &Sample::flag)
            .Field("label", &Sample::label)
            .Field("offset", &Sample::offset)
            .Field("axis", &Sample::axis)
            .Field("tint", &Sample::tint)
            .Enum("shape", &Sample::shape,
                  {{"Square", Shape::Square}, {"Round", Shape::Round}, {"Star", Shape::Star}})
            .Field("numberShape", &Sample::numberShape)
            .Field("words", &Sample::words)
            .Field("weights", &Sample::weights)
            .Field("target", &Sample::target)
            .Field("peer", &Sample::peer)
            .Field("anchorRef", &Sample::anchorRef)
            .Field("title", &Sample::SetTitle);
        ComponentRegistry::Register<Script>("Script").Field("speed", &Script::speed);
        // The folders must exist before Write, because an ofstream does not create missing
        // directories.
        std::filesystem::create_directories(mDir / "a");
        std::filesystem::create_directories(mDir / "b");
        // The order matters: "b" is added after "a", so a template present in both is taken from
        // "b".
        mLibrary.AddFolder(mDir / "a");
        mLibrary.AddFolder(mDir / "b");
    }
    // The temporary stream closes at the end of its statement, so the file is complete on disk.
    // Clearing the cache then makes the next Instantiate read the new text, even if the library
    // was used before.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(mDir / rel) << text;
        mLibrary.ClearCache();
    }
    // Must stay declared above mDir, which is bound to this object's path; members are initialised
    // in declaration order.
    Eng::Test::TempDir mTemp{"templates"};             // this test's files
    const std::filesystem::path& mDir = mTemp.path();  // its path
    TemplateLibrary mLibrary;
};

// One template carries every registered field of Sample except "title", which its child mIcon
// sets. The references point at that child, so they can only be resolved once the children exist.
TEST_F(Templates, EveryFieldKindIsSetBeforeAwake) {
    Write("a/item.json", R"({
      "name": "Item",
      "rect": {"anchor": "top-left", "pivot": [0, 1], "sizeDelta": [300, 80], "anchoredPosition": [10, -20],
               "z": 2, "scale": 1.5, "rotation": 45},
      "components": [
        {"type": "Sample", "count": 7, "ratio": 0.25, "flag": true, "label": "hello", "offset": [1, 2],
         "axis": {"x": 1, "z": 3}, "tint": "#8B1E1E80", "shape": "Star", "numberShape": 1,
         "words": ["a", "b"], "weights": [0.5, 2], "target": "mIcon", "peer": "mIcon", "anchorRef": "."},
        {"type": "CanvasGroup", "alpha": 0.5, "enabled": false}
      ],
      "script": {"type": "Script", "speed": 2.5},
      "children": [
        {"name": "mIcon", "active": false, "components": [{"type": "Sample", "title": "icon"}]}
      ]
    })");
    Node* parent = Node::Create("parent");
    auto made = mLibrary.Instantiate("item", parent);
    ASSERT_TRUE(made.ok()) << made.error();
    Node* item = made.value();
    EXPECT_EQ(item->Name(), "Item");
    EXPECT_EQ(item->Parent(), parent);
    EXPECT_EQ(item->TemplateName(), "item");

    const RectTransform& t = item->Transform();
    // The "top-left" preset sets both anchor corners to the same point, x 0 and y 1.
    EXPECT_EQ(t.AnchorMin(), (Vec2{0, 1}));
    EXPECT_EQ(t.AnchorMax(), (Vec2{0, 1}));
    EXPECT_EQ(t.Pivot(), (Vec2{0, 1}));
    EXPECT_EQ(t.SizeDelta(), (Vec2{300, 80}));
    EXPECT_EQ(t.AnchoredPosition(), (Vec2{10, -20}));
    EXPECT_EQ(t.LocalZ(), 2);
    // A single number scales x and y and leaves z at 1.
    EXPECT_EQ(t.LocalScale(), (Vec3{1.5f, 1.5f, 1}));
    EXPECT_EQ(t.LocalRotation().z, 45);

    auto* s = item->GetComponent<Sample>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 7);
    EXPECT_FLOAT_EQ(s->ratio, 0.25f);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->label, "hello");
    // "hello" has 5 letters, so the label was already set when Awake ran.
    EXPECT_EQ(s->labelAtAwake, 5);
    EXPECT_EQ(s->offset, (Vec2{1, 2}));
    // The JSON leaves out y, which comes out as 0.
    EXPECT_EQ(s->axis, (Vec3{1, 0, 3}));
    EXPECT_NEAR(s->tint.r, 0x8B / 255.0f, 1e-6f);
    // The last two hex digits of the eight are the alpha.
    EXPECT_NEAR(s->tint.a, 0x80 / 255.0f, 1e-6f);
    EXPECT_EQ(s->shape, Shape::Star);
    EXPECT_EQ(s->numberShape, Shape::Round);
    EXPECT_EQ(s->words, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s->weights, (std::vector<float>{0.5f, 2}));
    Node* icon = item->Find("mIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->ActiveSelf());
    EXPECT_EQ(s->target, icon);
    // The JSON names a node, but the field is a Ref<Sample>, so it resolves to the Sample on that
    // node. That mIcon is inactive does not prevent it.
    EXPECT_EQ(s->peer.Get(), icon->GetComponent<Sample>());
    EXPECT_EQ(icon->GetComponent<Sample>()->label, "title:icon");

    auto* group = item->GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    // The "enabled" key switches the component off but still leaves it on the node.
    EXPECT_FALSE(group->IsEnabled());
    auto* script = item->GetComponent<Script>();
    ASSERT_NE(script, nullptr);
    // Shows that the entries of "components" are added before the script wakes.
    EXPECT_EQ(script->sampleAtAwake, s);
    EXPECT_FLOAT_EQ(script->speed, 2.5f);
    // A "." refers to the node that holds the component.
    EXPECT_EQ(s->anchorRef.Get(), item);
}

TEST_F(Templates, NestedTemplatesThemeAndFolderPrecedence) {
    // The style's tint is itself a theme reference, so resolving "title" takes two steps: the
    // style, then "@accent".
    Write("a/theme.json", R"({"values": {"accent": "#8B1E1E", "body": 36},
                              "styles": {"title": {"count": 52, "tint": "@accent"}}})");
    Write(
        "a/cell.json",
        R"({"name": "Cell", "children": [{"name": "mLabel", "components": [{"type": "Sample", "count": "@body"}]}]})");
    Write("b/cell.json", R"({"name": "CellB", "children": [{"name": "mText"}]})");  // the later folder wins
    // The first instance overrides the name and the position of the nested root; the second keeps
    // the template's name and adds a Sample to that root.
    Write("a/list.json", R"({
      "children": [
        {"template": "cell", "name": "first", "rect": {"anchoredPosition": [0, 100]}},
        {"template": "cell", "active": false, "components": [{"type": "Sample", "style": "title", "count": 1}]}
      ]})");
    // "@body" is replaced by the theme value 36, while a doubled "@@" stands for a literal "@".
    Write(
        "a/row.json",
        R"({"name": "Row", "children": [{"name": "mLabel", "components": [{"type": "Sample", "count": "@body", "label": "@@home"}]}]})");

    auto list = mLibrary.Instantiate("list", nullptr);
    ASSERT_TRUE(list.ok()) << list.error();
    Node* first = list.value()->Child(0);
    EXPECT_EQ(first->Name(), "first");
    EXPECT_EQ(first->TemplateName(), "cell");
    // Only the version in folder "b" has an mText, so finding it shows which file was used.
    EXPECT_NE(first->Find("mText"), nullptr);
    EXPECT_EQ(first->Transform().AnchoredPosition(), (Vec2{0, 100}));
    Node* second = list.value()->Child(1);
    EXPECT_EQ(second->Name(), "CellB");
    EXPECT_FALSE(second->ActiveSelf());
    auto* styled = second->GetComponent<Sample>();
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->count, 1);  // own field over the style
    // The tint is not given beside the style, so the style's value stays.
    EXPECT_NEAR(styled->tint.r, 0x8B / 255.0f, 1e-6f);

    auto row = mLibrary.Instantiate("row", nullptr);
    ASSERT_TRUE(row.ok()) << row.error();
    auto* label = row.value()->Find<Sample>("mLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->count, 36);
    EXPECT_EQ(label->label, "@home");

    // A part missing inside a nested instance names the nested template.
    auto missing = first->FindPart<Sample>("mText");
    ASSERT_FALSE(missing.ok());
    // rfind with position 0 can match only at the start, so the message must begin with this text.
    EXPECT_EQ(missing.error().rfind("template 'cell': part 'mText' has no", 0), 0u) << missing.error();
}

struct BadCase {
    const char* name;
    const char* json;
    std::vector<const char*> expected;  // substrings of the error
};

class TemplateErrors : public Templates, public ::testing::WithParamInterface<BadCase> {};

// Each case becomes broken.json. The cell template is written for the case that refers to a nested
// node lacking the wanted component.
TEST_P(TemplateErrors, MessageNamesFileAndJsonPath) {
    const BadCase& c = GetParam();
    Write("a/broken.json", c.json);
    Write("a/cell.json", R"({"children": [{"name": "mLabel"}]})");
    // With a null parent the instance would be a new root, so an unchanged count shows that a
    // failed load leaves no root node in the tree.
    const size_t rootsBefore = SceneTree::Roots().size();
    auto made = mLibrary.Instantiate("broken", nullptr);
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().find((mDir / "a" / "broken.json").string()), std::string::npos) << made.error();
    for (const char* e : c.expected) EXPECT_NE(made.error().find(e), std::string::npos) << made.error();
    EXPECT_EQ(SceneTree::Roots().size(), rootsBefore);  // nothing left behind
}

// Each case pairs a faulty template with the JSON path and the wording its message must contain.
// The closing lambda turns the case name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateErrors,
    ::testing::Values(
        BadCase{"UnknownType",
                R"({"children": [{"name": "mBtn", "components": [{"type": "Sampel"}]}]})",
                {"$.children[0].components[0].type", "unknown component type 'Sampel'"}},
        BadCase{"UnknownField",
                R"({"children": [{}, {"components": [{"type": "Sample", "colr": "#fff"}]}]})",
                {"$.children[1].components[0].colr", "unknown field 'colr' of Sample"}},
        BadCase{"WrongValueType",
                R"({"components": [{"type": "Sample", "count": "seven"}]})",
                {"$.components[0].count", "expected an integer"}},
        BadCase{"BadEnumName",
                R"({"components": [{"type": "Sample", "shape": "Oval"}]})",
                {"$.components[0].shape", "unknown value 'Oval'", "Round"}},
        BadCase{"BadColour",
                R"({"components": [{"type": "Sample", "tint": "#12345"}]})",
                {"$.components[0].tint", "colour"}},
        BadCase{"MalformedJson",
                R"({"children": [{"name": "a", "rect": {"sizeDelta": [1, 2}}]})",
                {"malformed JSON at $.children[0].rect.sizeDelta", "line 1"}},
        BadCase{"UnknownNodeKey", R"({"childs": []})", {"$.childs", "unknown node key"}},
        BadCase{"UnknownRectKey", R"({"rect": {"size": [1, 2]}})", {"$.rect.size", "unknown rect key"}},
        BadCase{"UnknownNestedTemplate",
                R"({"children": [{"template": "nope"}]})",
                {"$.children[0].template", "unknown template 'nope'"}},
        BadCase{"UnknownScript", R"({"script": "NoSuchScript"})", {"$.script", "NoSuchScript"}},
        BadCase{"UnknownThemeValue",
                R"({"components": [{"type": "Sample", "count": "@missing"}]})",
                {"$.components[0].count", "unknown theme value '@missing'"}},
        BadCase{"DanglingReference",
                R"({"children": [{"name": "mA", "components": [{"type": "Sample", "target": "mB"}]}]})",
                {"$.children[0].components[0].target", "(node 'mA')", "'mB'"}},
        BadCase{"ReferenceToNodeWithoutTheComponent",
                R"({"components": [{"type": "Sample", "peer": "cell"}], "children": [{"template": "cell"}]})",
                {"$.components[0].peer", "no component"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Templates, AbsurdlyDeepFileIsRefusedNotRecursedInto) {
    std::string deep;
    // Openings and closings are repeated equally often, so the text is well-formed JSON and only
    // its depth of 5000 nodes can be the reason for the refusal.
    for (int i = 0; i < 5000; ++i) deep += R"({"children": [)";
    deep += "{}";
    for (int i = 0; i < 5000; ++i) deep += "]}";
    Write("a/deep.json", deep);
    auto made = mLibrary.Instantiate("deep", nullptr);
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().find("nested deeper than"), std::string::npos) << made.error();
}

TEST_F(Templates, SelfNestingIsAnErrorAndUnknownScriptsCanBeTolerated) {
    Write("a/loop.json", R"({"children": [{"template": "loop"}]})");
    auto loop = mLibrary.Instantiate("loop", nullptr);
    ASSERT_FALSE(loop.ok());
    EXPECT_NE(loop.error().find("nests itself"), std::string::npos) << loop.error();

    Write("a/scripted.json", R"({"script": "GameOnly", "children": [{"name": "mBtn"}]})");
    // Without this flag an unknown script is an error, as the UnknownScript case shows. With it
    // the node is made without the component and the script's name is logged. The library belongs
    // to the fixture, so the flag does not carry over to other tests.
    mLibrary.allowUnknownScripts = true;
    // Has to be set before Instantiate, or the message would be missed.
    CaptureLog();
    auto scripted = mLibrary.Instantiate("scripted", nullptr);
    ASSERT_TRUE(scripted.ok()) << scripted.error();
    EXPECT_EQ(scripted.value()->ComponentCount(), 0);
    ASSERT_FALSE(mLogged.empty());
    EXPECT_NE(mLogged[0].find("GameOnly"), std::string::npos);
}

}  // namespace
}  // namespace Eng::Test
