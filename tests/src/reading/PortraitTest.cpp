// The role portraits on the reading template's portrait layer: placement, light and size,
// the roles that leave, the effect pose, the expressions with their speaking variant,
// and the portraits skipped for a missing or broken bundle.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/tween/TweenManager.h"
#include "engine/media/Skeleton.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/media/SkeletonData.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/media/TextureAtlas.h"
#include "engine/scene/Node.h"
#include "src/reading/PanelSpine.h"
#include "tests/src/reading/ReadingTestScene.h"

namespace {

using namespace Qel;

// A one-region skeleton with the given animations (each empty: the pose does not matter).
std::shared_ptr<Eng::SkeletonBundle> Bundle(const std::vector<std::string>& animations) {
    std::string anims;
    // Joins the names into JSON members: "happy" and "sad" become "happy":{},"sad":{}.
    for (const std::string& a : animations) anims += (anims.empty() ? "\"" : ",\"") + a + "\":{}";
    auto bundle = std::make_shared<Eng::SkeletonBundle>();
    auto data = Eng::SkeletonData::Parse(R"({"bones":[{"name":"root"}],
        "slots":[{"name":"s","bone":"root","attachment":"pic"}],
        "skins":{"default":{"s":{"pic":{"width":100,"height":200}}}},"animations":{)" +
                                         anims + "}}");
    // A parse error fails the test but does not stop it, and the value is read only on success.
    // The bundle then has no skeleton data.
    EXPECT_TRUE(data.ok()) << (data.ok() ? "" : data.error());
    if (data.ok()) bundle->data = data.value();
    // The region is called pic like the skeleton's attachment, which is how the two are matched.
    auto atlas = Eng::TextureAtlas::Parse("p.png\nsize: 64, 64\npic\nbounds: 0, 0, 8, 4\n");
    EXPECT_TRUE(atlas.ok());
    if (atlas.ok()) bundle->atlas = std::move(atlas.value());
    return bundle;
}

// Puts a PanelSpine on the template's portrait layer and feeds it items through Show. Records made
// by Role fetch their bundle from the bundles map, so a test decides what can be loaded by editing
// that map. Results are read from the panel's role table, keyed by role id.
class PortraitTest : public QelTest::ReadingTestScene {
protected:
    void SetUp() override {
        ReadingTestScene::SetUp();
        Eng::Node* layer = ReadPanel()->Find("PanelSpine");
        ASSERT_NE(layer, nullptr);
        spine = layer->AddComponent<PanelSpine>();
        // Only role/a has a speaking variant, happy_talk; both have emoji_stand, which an empty
        // expression falls back to.
        bundles["role/a"] = Bundle({"emoji_stand", "happy", "happy_talk", "sad"});
        bundles["role/b"] = Bundle({"emoji_stand", "angry"});
    }

    // A stage record of `roleid` with the portrait asset role/<name>.
    std::shared_ptr<JRoleDataInfo> Role(int roleid, const std::string& name, const std::string& emoji = "") {
        auto r = std::make_shared<JRoleDataInfo>();
        r->roleid = roleid;
        r->spinecover = "role/" + name;
        r->emoji = emoji;
        // The map is searched when the panel calls this, not when the record is made, so an entry
        // added later is still found. A path without an entry gives null, the missing portrait.
        r->FuncTargetSpine = [this](const std::string& path) -> std::shared_ptr<void> {
            auto it = bundles.find(path);
            return it == bundles.end() ? nullptr : it->second;
        };
        return r;
    }
    // Shows an item with `to` on stage, `say` speaking, with or without voices.
    void Show(std::vector<std::shared_ptr<JRoleDataInfo>> to, std::shared_ptr<JRoleDataInfo> say,
              bool voice = false) {
        auto item = std::make_shared<JConInfo>();
        item->roledata = std::make_shared<JRoledata>();
        item->roledata->to = std::move(to);
        item->roledata->say = std::move(say);
        // A single entry is enough to mark the item as voiced.
        if (voice) item->voices = {"voice/1.ogg"};
        spine->ShowSpine(item);
    }
    // The role must be on stage; tests that remove or skip roles check the table's size or count
    // instead.
    const RoleSpine& At(int roleid) { return spine->Roles().at(roleid); }
    static float Scale(const RoleSpine& r) { return r.Node->Transform().LocalScale().x; }
    static Eng::Vec2 Pos(const RoleSpine& r) { return r.Node->Transform().AnchoredPosition(); }
    static Eng::Color Light(const RoleSpine& r) { return r.Skeleton->GetSkeleton()->color; }
    std::string Playing(int roleid) { return At(roleid).Skeleton->CurrentAnimationName(); }

    PanelSpine* spine = nullptr;
    std::map<std::string, std::shared_ptr<void>> bundles;  // portrait asset -> bundle
};

// Everything is checked without moving the clock, so a role's first placement takes effect at once
// and is not tweened.
TEST_F(PortraitTest, OneRoleAloneStandsInTheCentreAtFullLightAndScale16) {
    auto a = Role(1, "a");
    Show({a}, a);
    ASSERT_EQ(spine->Roles().size(), 1u);
    EXPECT_EQ(At(1).Position, eRoleDirection::TYPE_CENTER);
    EXPECT_EQ(Pos(At(1)).x, 0);
    EXPECT_EQ(Pos(At(1)).y, -100);
    EXPECT_FLOAT_EQ(Scale(At(1)), 1.6f);
    EXPECT_FLOAT_EQ(Light(At(1)).r, 1);
    EXPECT_FLOAT_EQ(Light(At(1)).a, 1);
}

TEST_F(PortraitTest, ASecondRoleEntersLeftOfTheCentredOneWhichMovesRightAndIsDimmed) {
    auto a = Role(1, "a");
    Show({a}, a);
    auto b = Role(2, "b");
    // Role 1 comes in a new record. The panel knows it by role id, so its portrait moves from the
    // centre to the right.
    Show({b, Role(1, "a")}, b);
    EXPECT_EQ(At(2).Position, eRoleDirection::TYPE_LEFT);
    EXPECT_EQ(Pos(At(2)).x, 400) << "the left place is at +400";
    EXPECT_EQ(At(1).Position, eRoleDirection::TYPE_RIGHT);
    EXPECT_EQ(Pos(At(1)).x, -400);
    EXPECT_EQ(Pos(At(1)).y, -100);
    EXPECT_FLOAT_EQ(Light(At(2)).g, 1);
    // The listener is dimmed to 0.4 and ends slightly smaller, 1.55 against 1.6 for the speaker.
    EXPECT_FLOAT_EQ(Light(At(1)).g, 0.4f);
    RunFor(0.3f);  // the scale is tweened over 0.2 s
    EXPECT_FLOAT_EQ(Scale(At(2)), 1.6f);
    EXPECT_FLOAT_EQ(Scale(At(1)), 1.55f);
}

TEST_F(PortraitTest, ARecordWithTypeIdMinusOneRemovesItsRoleAtOnce) {
    auto a = Role(1, "a");
    auto b = Role(2, "b");
    Show({a, b}, a);
    // Fetched now because the role is gone from the table after the next Show. The node is only
    // marked for destruction and no frame is stepped, so the pointer can still be read below.
    Eng::Node* bNode = At(2).Node;
    auto leaving = Role(2, "b");
    leaving->typeid_ = -1;
    Show({Role(1, "a"), leaving}, a);
    EXPECT_EQ(spine->Roles().count(2), 0u);
    EXPECT_TRUE(bNode->IsDestroyPending());
    EXPECT_EQ(At(1).Position, eRoleDirection::TYPE_CENTER) << "the one left takes the centre";
}

TEST_F(PortraitTest, AZoomEffectPoseStaysForLaterItemsUntilAnotherRoleJoins) {
    auto zoom = Role(1, "a");
    zoom->showtype = eBGDynamicType::TYPE_ENLARGE;
    zoom->rate = 2;
    zoom->focus = {100, 50};
    zoom->time = 0.5f;
    Show({zoom}, zoom);
    RunFor(0.6f);
    EXPECT_TRUE(At(1).HasEffect);
    // The rate multiplies the normal scale, 1.6 * 2 = 3.2, and the focus point becomes the
    // portrait's position.
    EXPECT_NEAR(Scale(At(1)), 3.2f, 1e-4);
    EXPECT_NEAR(Pos(At(1)).x, 100, 1e-3);
    EXPECT_NEAR(Pos(At(1)).y, 50, 1e-3);
    // The same role alone with showtype 0: the pose stays.
    auto again = Role(1, "a");
    Show({again}, again);
    // Long enough for a 0.2 s scale tween back to 1.6, had the panel started one.
    RunFor(0.3f);
    EXPECT_NEAR(Scale(At(1)), 3.2f, 1e-4);
    EXPECT_NEAR(Pos(At(1)).x, 100, 1e-3);
    // Another role joins: both are laid out again.
    Show({Role(2, "b"), Role(1, "a")}, again);
    RunFor(0.3f);
    // The effect pose gives way to the normal layout: role 1 goes to the right place. It keeps the
    // speaker's 1.6 although the speaking record is not the one on stage, since the two are
    // matched by role id.
    EXPECT_EQ(Pos(At(1)).x, -400);
    EXPECT_FLOAT_EQ(Scale(At(1)), 1.6f);
}

// The distance is left at its default at first, so the slide is logged and no effect is recorded.
// With 300 to the right, the role ends at 0 + 300 from the centre.
TEST_F(PortraitTest, ASlideOfDistanceZeroIsRefusedWithALog) {
    auto slide = Role(1, "a");
    slide->showtype = eBGDynamicType::TYPE_MOVE;
    slide->moveto = eMoveDirect::RIGHT;
    slide->time = 0.5f;
    Show({slide}, slide);
    EXPECT_TRUE(Logged("立绘移动距离为0"));
    EXPECT_FALSE(At(1).HasEffect);
    slide->distance = 300;
    Show({slide}, slide);
    RunFor(0.6f);
    EXPECT_NEAR(Pos(At(1)).x, 300, 1e-3);
    EXPECT_TRUE(At(1).HasEffect);
}

// The variant is the expression's name with _talk added, and it needs both a voice and an
// animation of that name. An expression the skeleton lacks falls back to its first animation.
TEST_F(PortraitTest, TheSpeakingVariantPlaysOnlyWhenItExistsAndNotOverThePlainExpression) {
    struct Case {
        const char* what;
        const char* role;      // asset
        const char* emoji;     // expression asked for
        bool voice;            // the item has voices
        const char* expected;  // played one frame later ("": the skeleton's first animation)
    } cases[] = {
        {"speaker with voice and variant", "a", "happy", true, "happy_talk"},
        {"speaker without voice", "a", "happy", false, "happy"},
        {"no variant in the skeleton", "b", "angry", true, "angry"},
        {"empty emoji", "b", "", false, "emoji_stand"},
        {"unknown emoji: the first animation", "b", "laugh", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a new portrait, because an expression that is already playing influences
        // the next choice, as the last part of this test shows.
        spine->RemoveAllSpine();
        Step(1);
        auto r = Role(1, c.role, c.emoji);
        Show({r}, r, c.voice);
        EXPECT_EQ(Playing(1), "") << "it starts one frame later";
        Step(2);
        const std::string expected = *c.expected ? c.expected : At(1).Skeleton->FirstAnimationName();
        // Guards the comparison below: if the skeleton named no animation, two empty strings would
        // match and prove nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Playing(1), expected);
    }
    // "happy" plays; the same expression spoken with a voice keeps it.
    spine->RemoveAllSpine();
    Step(1);
    auto plain = Role(1, "a", "happy");
    Show({plain}, plain, false);
    Step(2);
    ASSERT_EQ(Playing(1), "happy");
    auto spoken = Role(1, "a", "happy");
    Show({spoken}, spoken, true);
    Step(2);
    // role/a does have happy_talk, but the plain expression is already playing and is not
    // replaced.
    EXPECT_EQ(Playing(1), "happy");
    // After the voice the speaker returns to the expression it is given.
    spine->SetSpineStopSay(1, "sad");
    // Read without a step in between: this change is immediate, while an expression set through
    // Show starts a frame later.
    EXPECT_EQ(Playing(1), "sad");
}

// The missing bundle is null and the broken one has no skeleton data, so each takes its own path
// and log line. Both stand before role 1 in the item, yet it gets the centre, so skipped roles
// take up no place.
TEST_F(PortraitTest, MissingAndBrokenPortraitsAreSkippedAndTheOthersLaidOut) {
    bundles["role/broken"] = std::make_shared<Eng::SkeletonBundle>();  // no skeleton data
    auto a = Role(1, "a");
    Show({Role(3, "missing"), Role(4, "broken"), a}, a);
    EXPECT_TRUE(Logged("立绘TargetObj为空，角色Obj的key：role/missing"));
    EXPECT_TRUE(Logged("骨骼对象为空,跳过"));
    ASSERT_EQ(spine->Roles().size(), 1u);
    EXPECT_EQ(At(1).Position, eRoleDirection::TYPE_CENTER);
}

TEST_F(PortraitTest, RemoveAllSpineDestroysEveryPortrait) {
    // No one speaks here; a null speaker is allowed.
    Show({Role(1, "a"), Role(2, "b")}, nullptr);
    // Taken before the removal empties the table, then checked before a frame can destroy it.
    Eng::Node* n = At(1).Node;
    spine->RemoveAllSpine();
    EXPECT_TRUE(spine->Roles().empty());
    EXPECT_TRUE(n->IsDestroyPending());
}

}  // namespace
