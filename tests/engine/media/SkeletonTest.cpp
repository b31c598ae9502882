// Skeletal portraits: poses at fixed times for every curve encoding, cross-fades,
// attachment and colour timelines, skin forms, the atlas, bundles and bad input.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"
#include "engine/gfx/Texture.h"
#include "engine/io/ZipWriter.h"
#include "engine/media/AnimationState.h"
#include "engine/media/MediaComponents.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/scene/Node.h"
#include "engine/scene/template/ComponentRegistry.h"
#include "tests/engine/media/MediaTestUtil.h"

using namespace Eng;

namespace {

// A skeleton with a root, an "arm" bone 10 units along the root, slots "body" and "head"
// and one animation "a" whose bone and slot timelines are given.
std::string SkeletonJson(const std::string& version, const std::string& bones,
                         const std::string& slots = "{}", const std::string& more = "") {
    // The arguments are pasted in as ready JSON. `bones` and `slots` are whole objects, while
    // `more` follows animation "b" and so must begin with a comma, as in `, "swap":{...}`; the
    // final braces close the animations and the document. Animation "b" is written with the 4.x
    // key "value" whatever the version, so a test that plays it should pass a 4.x version.
    return R"({"skeleton":{"spine":")" + version + R"("},
      "bones":[{"name":"root"},{"name":"arm","parent":"root","x":10}],
      "slots":[{"name":"body","bone":"root","attachment":"body"},{"name":"head","bone":"arm","attachment":"head"}],
      "skins":[{"name":"default","attachments":{
        "body":{"body":{"width":20,"height":10}},
        "head":{"head":{"width":4,"height":2},"head2":{"path":"body","width":8,"height":2}}}}],
      "animations":{"a":{"bones":{"arm":)" +
           bones + R"(},"slots":)" + slots +
           R"(}, "idle":{}, "b":{"bones":{"arm":{"rotate":[{"value":90}]}}})" + more + "}}";
}

std::shared_ptr<SkeletonData> ParseOk(const std::string& json) {
    // A parse error is recorded without stopping the test and yields null, so callers assert on
    // the result before going on where they can.
    auto d = SkeletonData::Parse(json);
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error());
    return d.ok() ? d.value() : nullptr;
}

// Pose of the arm after `t` seconds of animation "a".
BonePose ArmAt(const std::shared_ptr<SkeletonData>& data, float t, bool loop = false) {
    // A new skeleton and state for each call, so no pose or time carries over between cases.
    // Update moves the time and Apply then writes the pose, so they must come in this order. Bones
    // keep the order of the JSON, which puts the arm at index 1 after the root.
    Skeleton sk(data);
    AnimationState st(data);
    st.SetAnimation("a", loop);
    st.Update(t);
    st.Apply(sk);
    return sk.bones[1];
}

TEST(SkeletonCurveTest, EveryEncodingGivesTheHandComputedPose) {
    struct Case {
        const char* what;      // encoding
        // Goes with the way the handles are written. In the 3.x cases they are fractions of the
        // segment from 0 to 1; in the 4.x cases they are in the seconds and values of the keys, so
        // 0.6666667 is one third of a 2 s segment.
        std::string version;   // skeleton.spine
        std::string bones;     // arm timelines
        float time;            // seconds into "a"
        float rotation, x, y;  // expected arm pose (x includes the setup 10)
    };
    // Handles at 1/3 and 2/3 of the segment make time linear in the curve parameter s, so
    // a Bezier with both value handles at the start gives v0 + dv * s^3.
    const Case cases[] = {
        {"linear", "3.8.99", R"({"rotate":[{"time":0,"angle":0},{"time":1,"angle":100}]})", 0.5f, 50, 10, 0},
        {"stepped", "3.8.99", R"({"rotate":[{"time":0,"angle":0,"curve":"stepped"},{"time":1,"angle":100}]})",
         0.9f, 0, 10, 0},
        {"3.7 array", "3.7.94",
         R"({"rotate":[{"time":0,"angle":0,"curve":[0.3333333,0,0.6666667,0]},{"time":1,"angle":100}]})",
         0.5f, 12.5f, 10, 0},
        {"3.8 c2 c3 c4", "3.8.99",
         R"({"rotate":[{"time":0,"angle":0,"curve":0.3333333,"c3":0.6666667,"c4":0},{"time":1,"angle":100}]})",
         0.5f, 12.5f, 10, 0},
        {"3.8 defaults c2=0 c3=1 c4=1", "3.8.99",
         R"({"translate":[{"time":0,"curve":0,"c3":1,"c4":1},{"time":1,"x":8,"y":0}]})", 1.0f, 0, 18, 0},
        {"4.x absolute", "4.1.20",
         R"({"rotate":[{"value":20,"curve":[0.6666667,20,1.3333333,20]},{"time":2,"value":120}]})", 1.0f,
         32.5f, 10, 0},
        {"4.x two channels", "4.1.20",
         R"({"translate":[{"curve":[0.3333333,0,0.6666667,0,0.3333333,10,0.6666667,10]},{"time":1,"x":10,"y":10}]})",
         0.5f, 0, 11.25f, 8.75f},
        {"4.x single channel", "4.1.20", R"({"translatey":[{"value":0},{"time":2,"value":-6}]})", 0.5f, 0, 10,
         -1.5f},
        {"scale multiplies", "4.1.20", R"({"scale":[{"x":2,"y":3}]})", 0.2f, 0, 10, 0},
        {"after the last key", "3.8.99", R"({"rotate":[{"time":0,"angle":0},{"time":1,"angle":100}]})", 5.0f,
         100, 10, 0},
    };
    // Worked at s = 0.5, where s^3 = 0.125: the 3.7 array gives 100 * 0.125 = 12.5, and the 4.x
    // absolute curve 20 + 100 * 0.125 = 32.5. With two channels, x has its handles at the start
    // value, 10 + 10 * 0.125 = 11.25, while y has them at the end value, 10 * (1 - 0.125) = 8.75.
    // Keys are offsets from the setup pose, hence the 10 in x.
    for (const auto& c : cases) {
        auto data = ParseOk(SkeletonJson(c.version, c.bones));
        ASSERT_TRUE(data) << c.what;
        BonePose p = ArmAt(data, c.time);
        EXPECT_NEAR(p.rotation, c.rotation, 0.05f) << c.what;
        EXPECT_NEAR(p.x, c.x, 0.02f) << c.what;
        EXPECT_NEAR(p.y, c.y, 0.02f) << c.what;
    }
    // The scale row of the table proves just that rotation and position stay untouched; the
    // factors themselves are checked here against a setup scale of 1.
    BonePose scaled = ArmAt(ParseOk(SkeletonJson("4.1", R"({"scale":[{"x":2,"y":3}]})")), 0.2f);
    EXPECT_FLOAT_EQ(scaled.scaleX, 2);
    EXPECT_FLOAT_EQ(scaled.scaleY, 3);
}

TEST(SkeletonPoseTest, LoopingWrapsAndWorldTransformFollowsTheParent) {
    auto data = ParseOk(SkeletonJson("3.8", R"({"rotate":[{"time":0,"angle":0},{"time":1,"angle":100}]})"));
    // The animation lasts 1 s, so 1.25 s wraps to 0.25 s and 25 degrees when looping. Without
    // looping it holds the last key, 100.
    EXPECT_NEAR(ArmAt(data, 1.25f, true).rotation, 25, 0.05f);
    EXPECT_NEAR(ArmAt(data, 1.25f, false).rotation, 100, 0.05f);

    // Root turned 90 degrees: the arm 10 units along it lands at (0, 10) and turns with it.
    auto turned = ParseOk(
        R"({"bones":[{"name":"root","rotation":90},{"name":"arm","parent":"root","x":10,"rotation":90}]})");
    // The world values are read straight after construction, so the constructor must already have
    // worked them out from the setup pose.
    Skeleton sk(turned);
    EXPECT_NEAR(sk.bones[1].worldX, 0, 1e-4);
    EXPECT_NEAR(sk.bones[1].worldY, 10, 1e-4);
    EXPECT_NEAR(sk.bones[1].a, -1, 1e-4);  // x axis of the arm points left (180 degrees)
    sk.scale = 2;
    // World values are stored, so they are computed again after the scale changes: 10 units along
    // the root become 20.
    sk.UpdateWorldTransform();
    EXPECT_NEAR(sk.bones[1].worldY, 20, 1e-4);
}

TEST(SkeletonMixTest, CrossFadeIsHalfwayAtHalfTheMixDuration) {
    const std::string more =
        R"(, "left":{"bones":{"arm":{"rotate":[{"value":170}]}},"slots":{"head":{"attachment":[{"name":"head2"}]}}},
        "right":{"bones":{"arm":{"rotate":[{"value":-170}],"translate":[{"x":4}]}}})";
    auto data = ParseOk(SkeletonJson("4.1", R"({"rotate":[{"value":0}]})", "{}", more));
    ASSERT_TRUE(data);
    Skeleton sk(data);
    AnimationState st(data);
    st.SetMix("a", "b", 0.5f);
    st.SetAnimation("a", true);
    st.Update(0.3f);
    // Starts the mix at 0. The 0.3 s already played in "a" do not count towards it.
    st.SetAnimation("b", true);
    // 0.25 of 0.5 s is half the mix, and halfway between the 0 degrees of "a" and the 90 of "b" is
    // 45.
    st.Update(0.25f);
    st.Apply(sk);
    EXPECT_TRUE(st.IsMixing());
    EXPECT_NEAR(st.MixAlpha(), 0.5f, 1e-5);
    EXPECT_NEAR(sk.bones[1].rotation, 45, 0.01f);
    // Completes the 0.5 s, after which "b" stands alone.
    st.Update(0.25f);
    st.Apply(sk);
    EXPECT_FALSE(st.IsMixing());
    EXPECT_NEAR(sk.bones[1].rotation, 90, 0.01f);

    // Rotation takes the short way (170 -> -170 passes 180, not 0); the outgoing
    // animation's attachment keys stop applying once the mix starts.
    st.defaultMix = 1;
    st.SetAnimation("left", true);
    // "left" itself mixes in from "b" over the new default of 1 s; 2 s see that mix through, so
    // the next one starts from a clean pose.
    st.Update(2);
    st.Apply(sk);
    EXPECT_EQ(sk.slots[1].attachment, "head2");
    st.SetAnimation("right", true);
    st.Update(0.5f);
    st.Apply(sk);
    // 180 and -180 are the same direction, as are angles a full turn apart. The remainder folds
    // the value into -180 to 180 and fabs drops the sign.
    EXPECT_NEAR(std::fabs(std::remainder(sk.bones[1].rotation, 360.f)), 180, 0.01f);
    // "left" leaves x at the setup 10 and "right" adds 4, so half the mix gives 10 + 4 * 0.5 = 12.
    EXPECT_NEAR(sk.bones[1].x, 12, 0.01f);
    // "right" has no attachment keys, so the slot goes back to its setup attachment.
    EXPECT_EQ(sk.slots[1].attachment, "head");

    // No mix configured: the switch is immediate.
    AnimationState plain(data);
    // Uses a state of its own, because `st` now has a default mix of 1 s.
    plain.SetAnimation("a", true);
    plain.SetAnimation("b", true);
    EXPECT_FALSE(plain.IsMixing());
}

TEST(SkeletonSlotTest, AttachmentAndColourTimelines) {
    struct Case {
        const char* what;  // encoding
        std::string version;
        std::string slots;  // slot timelines
    };
    const Case cases[] = {
        {"4.x rgba", "4.1",
         R"({"head":{"attachment":[{"name":"head"},{"time":0.5,"name":"head2"},{"time":1,"name":null}],
             "rgba":[{"color":"ff0000ff"},{"time":1,"color":"0000ff80"}]}})"},
        {"3.x color", "3.7.94",
         R"({"head":{"attachment":[{"time":0,"name":"head"},{"time":0.5,"name":"head2"},{"time":1,"name":null}],
             "color":[{"time":0,"color":"ff0000ff"},{"time":1,"color":"0000ff80"}]}})"},
    };
    // Both encodings describe the same timelines, so one set of expected values serves them both.
    for (const auto& c : cases) {
        auto data = ParseOk(SkeletonJson(c.version, "{}", c.slots));
        ASSERT_TRUE(data) << c.what;
        Skeleton sk(data);
        AnimationState st(data);
        st.SetAnimation("a", false);
        // Red runs from 1 to 0 in one second, so 0.25 s gives 0.75. The attachment does not blend
        // and stays "head" until the key at 0.5 s.
        st.Update(0.25f);
        st.Apply(sk);
        EXPECT_EQ(sk.slots[1].attachment, "head") << c.what;
        EXPECT_NEAR(sk.slots[1].color.r, 0.75f, 0.01f) << c.what;
        // Update takes a step, not a time: this makes 0.5 s in all, exactly on the "head2" key,
        // which must already apply.
        st.Update(0.25f);
        st.Apply(sk);
        EXPECT_EQ(sk.slots[1].attachment, "head2") << c.what;
        EXPECT_NEAR(sk.slots[1].color.r, 0.5f, 0.01f) << c.what;
        EXPECT_NEAR(sk.slots[1].color.b, 0.5f, 0.01f) << c.what;
        // Alpha goes from ff to 80, that is from 1 to 128 / 255, and is halfway between the two
        // here.
        EXPECT_NEAR(sk.slots[1].color.a, (1 + 128 / 255.f) / 2, 0.01f) << c.what;
        // 1.5 s in all, past the last key. Its null name empties the slot, which reads as an empty
        // string.
        st.Update(1);
        st.Apply(sk);
        EXPECT_EQ(sk.slots[1].attachment, "") << c.what;
    }
    auto alpha =
        ParseOk(SkeletonJson("4.1", "{}", R"({"body":{"alpha":[{"value":1},{"time":2,"value":0}]}})"));
    Skeleton sk(alpha);
    AnimationState st(alpha);
    st.SetAnimation("a", false);
    // The alpha-only timeline falls from 1 to 0 in 2 s, so a quarter of the way gives 0.75.
    st.Update(0.5f);
    st.Apply(sk);
    EXPECT_NEAR(sk.slots[0].color.a, 0.75f, 1e-4);
}

TEST(SkeletonSlotTest, DrawOrderKeysReorderTheQuads) {
    // The offset of -1 moves "head" from place 1 to place 0, giving the slot order 1, 0. The key
    // at 1 s has no offsets and restores the setup order.
    const std::string more =
        R"(, "swap":{"drawOrder":[{"time":0.5,"offsets":[{"slot":"head","offset":-1}]},{"time":1}]})";
    auto data = ParseOk(SkeletonJson("3.8", "{}", "{}", more));
    ASSERT_TRUE(data);
    Skeleton sk(data);
    AnimationState st(data);
    st.SetAnimation("swap", false);
    for (auto [t, expected] :
         {std::pair{0.25f, std::vector<int>{0, 1}}, std::pair{0.5f, std::vector<int>{1, 0}},
          std::pair{1.0f, std::vector<int>{0, 1}}}) {
        // The table holds absolute times while Update wants a step, so the time already played is
        // subtracted.
        st.Update(t - st.TrackTime());
        st.Apply(sk);
        EXPECT_EQ(sk.drawOrder, expected) << "at " << t;
    }
    // "head" is at place 1, and an offset of 5 would put it at 6 among two slots. This must be
    // refused while parsing, before a pose could index out of range.
    EXPECT_FALSE(SkeletonData::Parse(
                     SkeletonJson("3.8", "{}", "{}",
                                  R"(, "bad":{"drawOrder":[{"offsets":[{"slot":"head","offset":5}]}]})"))
                     .ok());
}

TEST(SkeletonSkinTest, ArrayAndObjectSkinFormsAndSkinFallback) {
    const std::string common =
        R"("bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"pic"}],)";
    const std::string arrayForm =
        "{" + common + R"("skins":[{"name":"default","attachments":{"s":{"pic":{"width":10,"height":10}}}},
        {"name":"alt","attachments":{"s":{"pic":{"path":"other","width":30,"height":10}}}}]})";
    const std::string objectForm =
        "{" + common + R"("skins":{"default":{"s":{"pic":{"width":10,"height":10}}},
        "alt":{"s":{"pic":{"path":"other","width":30,"height":10}}}}})";
    // The two texts describe the same skins, so a single set of checks must hold for both forms.
    for (const auto* json : {&arrayForm, &objectForm}) {
        auto data = ParseOk(*json);
        ASSERT_TRUE(data);
        ASSERT_EQ(data->skins.size(), 2u);
        // A new skeleton uses the "default" skin until SetSkin is called.
        Skeleton sk(data);
        ASSERT_NE(sk.GetAttachment(0, "pic"), nullptr);
        // The JSON gives no path here, so the attachment's own name is used as the region to look
        // up.
        EXPECT_EQ(sk.GetAttachment(0, "pic")->path, "pic");
        EXPECT_TRUE(sk.SetSkin("alt"));
        // "alt" has an entry under the same slot and name, and it takes precedence over the
        // default skin's.
        EXPECT_EQ(sk.GetAttachment(0, "pic")->path, "other");
        EXPECT_FLOAT_EQ(sk.GetAttachment(0, "pic")->width, 30);
        // An unknown skin is reported by the return value rather than by an exception.
        EXPECT_FALSE(sk.SetSkin("none"));
        // Neither skin has this name, and the result is null, so callers must check before use.
        EXPECT_EQ(sk.GetAttachment(0, "missing"), nullptr);
    }
}

TEST(TextureAtlasTest, ParsesNewAndLegacyFormats) {
    // The raw string opens with a line break, so the parser also has to cope with a blank line
    // before the page name.
    const char* modern = R"(
page.png
size: 64, 32
filter: Linear, Linear
pma: true
body
bounds: 0, 0, 20, 10
head
bounds: 32, 16, 8, 4
offsets: 1, 2, 10, 8
rotate: 90
)";
    // Describes the same two regions as the text above. `rotate: true` means 90 degrees, and the
    // four numbers of `offsets` are split into `offset` and `orig`.
    const char* legacy = R"(page.png
size: 64,32
format: RGBA8888
filter: Linear,Linear
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 20, 10
  orig: 20, 10
  offset: 0, 0
  index: -1
head
  rotate: true
  xy: 32, 16
  size: 8, 4
  orig: 10, 8
  offset: 1, 2
  index: -1
)";
    for (const char* text : {modern, legacy}) {
        auto atlas = TextureAtlas::Parse(text);
        ASSERT_TRUE(atlas.ok()) << atlas.error();
        ASSERT_EQ(atlas->Pages().size(), 1u);
        EXPECT_EQ(atlas->Pages()[0].name, "page.png");
        EXPECT_EQ(atlas->Pages()[0].width, 64);
        ASSERT_EQ(atlas->Regions().size(), 2u);
        // The uvs are pairs of u and v per corner: 0 and 1 belong to the bottom-left, 4 and 5 to
        // the top-right.
        const AtlasRegion* body = atlas->Find("body");
        ASSERT_TRUE(body);
        EXPECT_EQ(body->originalWidth, 20);
        // Bottom-left of the unrotated region: u = 0, v = 1 - 10/32 (v runs up).
        EXPECT_FLOAT_EQ(body->uvs[0], 0);
        EXPECT_FLOAT_EQ(body->uvs[1], 1 - 10 / 32.f);
        EXPECT_FLOAT_EQ(body->uvs[4], 20 / 64.f);  // top-right u
        EXPECT_FLOAT_EQ(body->uvs[5], 1);          // top-right v
        const AtlasRegion* head = atlas->Find("head");
        ASSERT_TRUE(head);
        EXPECT_EQ(head->degrees, 90);
        EXPECT_EQ(head->offsetX, 1);
        EXPECT_EQ(head->offsetY, 2);
        EXPECT_EQ(head->originalHeight, 8);
        // A rotated 8 x 4 region covers 4 x 8 page pixels.
        float umax = std::max({head->uvs[0], head->uvs[2], head->uvs[4], head->uvs[6]});
        // Taking the extremes over all four corners leaves open which corner the rotation puts
        // where.
        float vmin = std::min({head->uvs[1], head->uvs[3], head->uvs[5], head->uvs[7]});
        // The region starts at 32, 16 and covers 4 x 8 on the page, so it ends at x = 36 and y =
        // 24.
        EXPECT_FLOAT_EQ(umax, 36 / 64.f);
        EXPECT_FLOAT_EQ(vmin, 1 - 24 / 32.f);
    }
    // "x" is not a number; the parse has to fail rather than read it as 0.
    EXPECT_EQ(TextureAtlas::Parse("page.png\nsize: 64, 32\nr\nbounds: 1, x, 3, 4\n").ok(), false);
}

TEST(SkeletonGraphicTest, QuadsFollowAtlasOffsetsAttachmentRotationAndColours) {
    auto bundle = std::make_shared<SkeletonBundle>();
    // The two slots share one picture: "s" shows it upright with a slot and an attachment colour,
    // and "t" reaches it through `path`, turned and moved to x = 100.
    bundle->data = ParseOk(R"({"bones":[{"name":"root"}],
        "slots":[{"name":"s","bone":"root","attachment":"pic","color":"ff000080"},
                 {"name":"t","bone":"root","attachment":"pic2"}],
        "skins":{"default":{"s":{"pic":{"width":10,"height":8,"color":"ffffff80"}},
                            "t":{"pic2":{"path":"pic","width":10,"height":8,"rotation":90,"x":100}}}}})");
    auto atlas = TextureAtlas::Parse("p.png\nsize: 64, 64\npic\nbounds: 0, 0, 8, 4\noffsets: 1, 2, 10, 8\n");
    ASSERT_TRUE(atlas.ok());
    bundle->atlas = std::move(atlas.value());
    Node* root = Node::Create("root");
    SkeletonGraphic* g = bundle->Instantiate(*root, bundle);
    g->color = Color{1, 1, 1, 0.5f};
    MeshData mesh;
    g->PopulateMesh(mesh);
    // One quad of four vertices per slot, so "t" starts at vertex 4.
    ASSERT_EQ(mesh.QuadCount(), 2);
    // The 10 x 8 picture was stripped to 8 x 4 starting 1 from the left, 2 from the bottom.
    EXPECT_NEAR(mesh.vertices[0].pos.x, -4, 1e-4);  // top-left
    // Measured from the centre of the full picture: left is -10 / 2 + 1 = -4 and right -4 + 8 = 4;
    // bottom is -8 / 2 + 2 = -2 and top -2 + 4 = 2.
    EXPECT_NEAR(mesh.vertices[0].pos.y, 2, 1e-4);
    EXPECT_NEAR(mesh.vertices[2].pos.x, 4, 1e-4);  // bottom-right
    EXPECT_NEAR(mesh.vertices[2].pos.y, -2, 1e-4);
    // Graphic, slot and attachment colours multiply.
    EXPECT_NEAR(mesh.vertices[0].color.g, 0, 1e-5);
    // 80 in hex is 128 / 255, once from the slot and once from the attachment, on top of the
    // graphic's 0.5: about 0.126.
    EXPECT_NEAR(mesh.vertices[0].color.a, 0.5f * (128 / 255.f) * (128 / 255.f), 1e-4);
    // Turned 90 degrees about its centre at x = 100: the top-left corner (-4, 2) goes to (-2, -4).
    EXPECT_NEAR(mesh.vertices[4].pos.x, 100 - 2, 1e-4);
    // A quarter turn takes (x, y) to (-y, x).
    EXPECT_NEAR(mesh.vertices[4].pos.y, -4, 1e-4);
    root->DestroyImmediate();
}

// Writes a bundle's three files into `dir`.
void WriteBundle(const std::filesystem::path& dir, const std::string& json) {
    std::filesystem::create_directories(dir);
    // The same size as the atlas text below declares.
    Texture page(64, 32);
    page.Fill(Color{1, 0, 0, 1});
    // ASSERT leaves just this function; the calling test carries on after a failure here.
    ASSERT_TRUE(page.SavePng(dir / "page.png").ok());
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before anyone loads it.
    std::ofstream(dir / "hero.json") << json;
    std::ofstream(dir / "hero.atlas")
        << "page.png\nsize: 64, 32\nbody\nbounds: 0, 0, 20, 10\nhead\nbounds: 32, 16, 4, 2\n";
}

TEST(SkeletonBundleTest, DirectoryAndZipBundlesDrawOneQuadPerRegionInDrawOrder) {
    MediaTest::TempDir tmp;
    auto json = SkeletonJson("3.8", R"({"rotate":[{"angle":0}]})");
    WriteBundle(tmp.path / "dir", json);
    {
        auto zip = ZipWriter::Create(tmp.path / "hero.zip");
        ASSERT_TRUE(zip.ok());
        for (const char* n : {"hero.json", "hero.atlas", "page.png"})
            ASSERT_TRUE(zip->AddFileFromDisk(n, tmp.path / "dir" / n).ok());
        // The archive has to be finished, and the writer is gone at the end of this block, before
        // the zip is loaded below.
        ASSERT_TRUE(zip->Finish().ok());
    }
    // The directory and the zip hold the same three files and must behave alike.
    for (const auto& path : {tmp.path / "dir", tmp.path / "hero.zip"}) {
        auto bundle = SkeletonBundle::Load(path);
        ASSERT_TRUE(bundle.ok()) << bundle.error();
        Node* root = Node::Create("root");
        SkeletonGraphic* g = bundle.value()->Instantiate(*root, bundle.value());
        ASSERT_NE(root->Find("SpineObj"), nullptr);
        // Runs once per bundle, so registering the components a second time has to be harmless.
        RegisterMediaComponents();
        EXPECT_NE(ComponentRegistry::Find("SkeletonGraphic"), nullptr);
        EXPECT_NE(ComponentRegistry::Find("VideoPlayer"), nullptr);
        EXPECT_EQ(g->node()->Name(), "SpineObj");
        // First in the order of the JSON, where "a" comes before "idle" and "b".
        EXPECT_EQ(g->FirstAnimationName(), "a");
        EXPECT_TRUE(g->HasAnimation("idle"));
        EXPECT_FALSE(g->HasAnimation("idle_talk"));
        ASSERT_TRUE(g->SetAnimation("a", true));
        EXPECT_EQ(g->CurrentAnimationName(), "a");
        g->SetSkeletonColor(Color{0.4f, 0.4f, 0.4f, 1});
        g->SetSkeletonScale(2);
        ASSERT_TRUE(g->texture);
        EXPECT_EQ(g->texture->Width(), 64);
        MeshData mesh;
        g->PopulateMesh(mesh);
        // One quad each for "body" and "head", in slot order, so the head starts at vertex 4. Its
        // left edge is (10 - 4 / 2) * 2 = 16.
        ASSERT_EQ(mesh.QuadCount(), 2);
        // Body (first slot) is a 20 x 10 box centred on the root, doubled by the scale.
        EXPECT_NEAR(mesh.vertices[0].pos.x, -20, 1e-3);  // top-left
        EXPECT_NEAR(mesh.vertices[0].pos.y, 10, 1e-3);
        EXPECT_NEAR(mesh.vertices[2].pos.x, 20, 1e-3);  // bottom-right
        EXPECT_NEAR(mesh.vertices[2].pos.y, -10, 1e-3);
        // The skeleton colour reaches the vertices unchanged, as neither slot nor attachment sets
        // one of its own.
        EXPECT_NEAR(mesh.vertices[0].color.r, 0.4f, 1e-5);
        // Head (second) sits on the arm, 10 units along the root, scaled.
        EXPECT_NEAR(mesh.vertices[4].pos.x, 20 - 4, 1e-3);
        root->DestroyImmediate();
    }
}

TEST(SkeletonBundleTest, BadInputFailsWithAnError) {
    MediaTest::TempDir tmp;
    auto good = SkeletonJson("3.8", R"({"rotate":[{"angle":0}]})");
    struct Case {
        const char* what;                                        // the fault
        std::function<void(const std::filesystem::path&)> make;  // spoils a good bundle in the dir
    };
    const Case cases[] = {
        {"missing bundle", [](auto& d) { std::filesystem::remove_all(d); }},
        {"no json", [](auto& d) { std::filesystem::remove(d / "hero.json"); }},
        {"broken json", [](auto& d) { std::ofstream(d / "hero.json") << "{\"bones\":[{"; }},
        {"unknown parent",
         [](auto& d) {
             // The parent "x" is not declared as a bone.
             std::ofstream(d / "hero.json") << R"({"bones":[{"name":"r"},{"name":"b","parent":"x"}]})";
         }},
        {"wrong field type",
         [](auto& d) { std::ofstream(d / "hero.json") << R"({"bones":[{"name":"r","x":"far"}]})"; }},
        {"keys out of order",
         [&](auto& d) {
             // The key times run backwards, from 1 to 0.
             std::ofstream(d / "hero.json") << SkeletonJson("3.8", R"({"rotate":[{"time":1},{"time":0}]})");
         }},
        {"no atlas", [](auto& d) { std::filesystem::remove(d / "hero.atlas"); }},
        {"bad atlas", [](auto& d) { std::ofstream(d / "hero.atlas") << "size: 1, 2\n"; }},
        {"missing picture", [](auto& d) { std::filesystem::remove(d / "page.png"); }},
        {"corrupt picture", [](auto& d) { std::ofstream(d / "page.png") << "\x89PNG\r\n\x1a\nbroken"; }},
        {"picture outside the bundle",
         [](auto& d) { std::ofstream(d / "hero.atlas") << "../secret.png\nr\nbounds: 0,0,1,1\n"; }},
        {"corrupt zip",
         [](auto& d) {
             // Puts a plain file where the directory was, under a name without a .zip ending, so
             // the loader cannot go by the extension.
             std::filesystem::remove_all(d);
             std::ofstream(d) << "PK\x03\x04 not really";
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto dir = tmp.path / ("b" + std::to_string(n++));
        // Each case spoils a newly written good bundle in a directory of its own, so its fault is
        // the one reason for the load to fail.
        WriteBundle(dir, good);
        c.make(dir);
        auto r = SkeletonBundle::Load(dir);
        EXPECT_FALSE(r.ok()) << c.what;
        if (!r.ok()) {
            // Whatever step failed, the message must say that a spine bundle was being loaded. The
            // error is read inside the check because a successful result has none.
            EXPECT_NE(r.error().find("spine bundle"), std::string::npos) << c.what;
        }
    }
    // The asynchronous load reports the failure on the main thread.
    bool failed = false;
    SkeletonBundle::LoadAsync(tmp.path / "nothing", [&](auto r) { failed = !r.ok(); });
    // The failure is queued by the worker, so the pool has to be idle before the queue is drained;
    // `failed` is still false until then.
    ThreadPool::Instance().WaitIdle(5);
    MainThreadQueue::Drain();
    EXPECT_TRUE(failed);
}

}  // namespace
