// Image geometry (filled and sliced), text quads and texture lookup for templates.

#include <filesystem>

#include "UITestScene.h"
#include "engine/core/Utf16.h"
#include "engine/gfx/Texture.h"
#include "engine/io/Paths.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITextures.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/ImageGeometry.h"
#include "tests/engine/io/TempDir.h"

namespace {

using namespace Eng;

// Area of a quad's polygon (a repeated corner makes it a triangle).
float Area(const GeoQuad& q) {
    // Shoelace sum over the four edges, with the sign dropped so that winding does not matter. For
    // corners (-50,50), (0,50), (0,-50), (-50,-50) the terms are -2500, 0, -2500 and -5000, which
    // gives 10000 / 2 = 5000.
    float a = 0;
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the polygon from corner 3 back to corner 0. A repeated corner adds a
        // zero term, so triangles need no special case.
        const Vec2 p = q.pos[i], n = q.pos[(i + 1) % 4];
        a += p.x * n.y - n.x * p.y;
    }
    return std::fabs(a) * 0.5f;
}

// Overlaps are not removed, so a region covered twice shows up as too much area.
float TotalArea(const std::vector<GeoQuad>& quads) {
    float a = 0;
    for (const auto& q : quads) a += Area(q);
    return a;
}

// Spans -50 to 50 on both axes with an area of 10000. Being centred on the origin, it puts a half
// fill's cut at 0, and a fill share times 10000 is the expected area where the sweep is even.
const Rect RECT{-50, -50, 100, 100};
const Rect FULL_UV{0, 0, 1, 1};

TEST(ImageGeometryTest, HorizontalFillAtHalfCoversTheLeftHalf) {
    auto quads = ImageGeometry::Filled(RECT, FULL_UV, FillMethod::Horizontal, FillOrigin::Left, 0.5f, true);
    ASSERT_EQ(quads.size(), 1u);
    const GeoQuad& q = quads[0];
    EXPECT_EQ(q.pos[0], (Vec2{-50, 50}));   // top-left
    EXPECT_EQ(q.pos[1], (Vec2{0, 50}));     // top-right
    EXPECT_EQ(q.pos[2], (Vec2{0, -50}));    // bottom-right
    EXPECT_EQ(q.pos[3], (Vec2{-50, -50}));  // bottom-left
    // The cut at x = 0 is halfway across, so u stops at 0.5: the texture is cropped with the
    // shape, not squeezed into it.
    EXPECT_EQ(q.uv[1], (Vec2{0.5f, 1}));
    auto fromRight =
        ImageGeometry::Filled(RECT, FULL_UV, FillMethod::Horizontal, FillOrigin::Right, 0.5f, true);
    EXPECT_EQ(fromRight[0].pos[0], (Vec2{0, 50}));
    EXPECT_EQ(fromRight[0].uv[0], (Vec2{0.5f, 1}));
    // A zero amount must give no quads at all, not one of zero width.
    EXPECT_TRUE(
        ImageGeometry::Filled(RECT, FULL_UV, FillMethod::Horizontal, FillOrigin::Left, 0, true).empty());
}

TEST(ImageGeometryTest, RadialFillsCoverTheirShareAndStartAtTheOrigin) {
    struct Case {
        FillMethod method;
        FillOrigin origin;
        bool clockwise;
        float amount;
        size_t quads;
        float area;
    };
    // Radial360 at 0.5 sweeps two quadrants of 2500 each, hence 2 quads and 5000. At 0.125 it
    // sweeps 45 degrees, half of one quadrant: a single triangle of 1250. Radial90 at 0.5 cuts the
    // whole rect along its diagonal, again 5000 in one quad.
    const Case cases[] = {
        {FillMethod::Radial360, FillOrigin::Bottom, true, 0.5f, 2, 5000},
        {FillMethod::Radial360, FillOrigin::Bottom, true, 0.125f, 1, 1250},
        {FillMethod::Radial360, FillOrigin::Top, false, 1.0f, 4, 10000},
        {FillMethod::Radial180, FillOrigin::Bottom, true, 0.5f, 1, 5000},
        {FillMethod::Radial90, FillOrigin::BottomLeft, true, 0.5f, 1, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.method) * 100 + int(c.amount * 1000));
        auto quads = ImageGeometry::Filled(RECT, FULL_UV, c.method, c.origin, c.amount, c.clockwise);
        EXPECT_EQ(quads.size(), c.quads);
        // The tolerance of 0.5 leaves room for rounding in the computed cut points, against areas
        // of up to 10000.
        EXPECT_NEAR(TotalArea(quads), c.area, 0.5);
        // Texture coordinates follow the positions.
        for (const auto& q : quads)
            for (int k = 0; k < 4; ++k) {
                // RECT starts at -50 and is 100 wide, so x = -50 maps to 0, x = 0 to 0.5 and x =
                // 50 to 1. This must hold for cut vertices too, or the image would distort as it
                // fills.
                EXPECT_NEAR(q.uv[k].x, (q.pos[k].x + 50) / 100, 1e-5);
                EXPECT_NEAR(q.uv[k].y, (q.pos[k].y + 50) / 100, 1e-5);
            }
    }
    // Half of a clockwise fill from the bottom is the left half.
    for (const auto& q :
         ImageGeometry::Filled(RECT, FULL_UV, FillMethod::Radial360, FillOrigin::Bottom, 0.5f, true))
        for (const Vec2& p : q.pos) EXPECT_LE(p.x, 1e-4);
    // Counter-clockwise it is the right half.
    for (const auto& q :
         ImageGeometry::Filled(RECT, FULL_UV, FillMethod::Radial360, FillOrigin::Bottom, 0.5f, false))
        for (const Vec2& p : q.pos) EXPECT_GE(p.x, -1e-4);
}

TEST(ImageGeometryTest, SlicedKeepsCornersAndShrinksBordersThatDoNotFit) {
    const Rect r{0, 0, 100, 60};
    // Opposite borders are equal, which leaves a centre of 60 x 40 from (20,10) to (80,50).
    const Borders b{20, 10, 20, 10}, ub{0.25f, 0.25f, 0.25f, 0.25f};
    auto quads = ImageGeometry::Sliced(r, FULL_UV, b, ub, true);
    // Three columns by three rows. Index 0 is the bottom-left corner and index 4 the centre. In
    // each quad pos[3] is bottom-left and pos[1] top-right, so checking those two pins down the
    // whole rect.
    ASSERT_EQ(quads.size(), 9u);
    // Bottom-left corner quad: 20 x 10 with a quarter of the texture each way.
    EXPECT_EQ(quads[0].pos[3], (Vec2{0, 0}));
    EXPECT_EQ(quads[0].pos[1], (Vec2{20, 10}));
    EXPECT_EQ(quads[0].uv[1], (Vec2{0.25f, 0.25f}));
    // Centre quad stretches between the borders.
    EXPECT_EQ(quads[4].pos[3], (Vec2{20, 10}));
    EXPECT_EQ(quads[4].pos[1], (Vec2{80, 50}));
    EXPECT_EQ(quads[4].uv[1], (Vec2{0.75f, 0.75f}));
    // The last argument decides whether the centre is filled; without it only the eight border
    // quads remain.
    EXPECT_EQ(ImageGeometry::Sliced(r, FULL_UV, b, ub, false).size(), 8u);

    // 30 wide with 20 + 20 borders: both shrink to 15 and no centre column remains.
    auto narrow = ImageGeometry::Sliced(Rect{0, 0, 30, 60}, FULL_UV, b, ub, true);
    // Two columns of 15 use up the full width of 30, so the zero-width middle column is left out:
    // 2 columns x 3 rows = 6.
    EXPECT_EQ(narrow.size(), 6u);
    EXPECT_EQ(narrow[0].pos[1].x, 15);
    // The shrunken borders must still cover the rect completely, with no gap or overlap: 30 x 60 =
    // 1800.
    EXPECT_NEAR(TotalArea(narrow), 30 * 60, 0.01);
}

// Adds nothing to the scene fixture; it only gives the widget tests a suite name of their own.
class DrawnWidgetTest : public EngTest::UITestScene {};

TEST_F(DrawnWidgetTest, FilledImageMeshAtHalfHasTheCutVertices) {
    Node* n = MakeNode("img", Vec2{0, 0}, Vec2{100, 100});
    auto* image = n->AddComponent<Image>();
    image->type = Image::Type::Filled;
    image->fillMethod = FillMethod::Horizontal;
    image->SetFillAmount(0.5f);
    image->color = Color{1, 0, 0, 1};
    // No frame has run here, so GetMesh itself has to build the mesh from the current fields.
    const MeshData& mesh = image->GetMesh();
    ASSERT_EQ(mesh.QuadCount(), 1);
    // Vertices keep the corner order of the quads, so vertex 1 is the top-right one. The node is
    // 100 wide and centred on 0, which puts the half cut at x = 0.
    EXPECT_FLOAT_EQ(mesh.vertices[1].pos.x, 0);
    EXPECT_FLOAT_EQ(mesh.vertices[1].uv.x, 0.5f);
    EXPECT_EQ(mesh.vertices[2].color, (Color{1, 0, 0, 1}));

    image->fillMethod = FillMethod::Radial360;
    // The new fill method is a field assignment, so the mesh is marked dirty by hand before it is
    // read again.
    image->SetVerticesDirty();
    EXPECT_EQ(image->GetMesh().QuadCount(), 2);
}

TEST_F(DrawnWidgetTest, TextHasOneQuadPerUtf16Unit) {
    Node* n = MakeNode("txt", Vec2{0, 0}, Vec2{600, 100});
    auto* text = n->AddComponent<Text>();
    // The second string has 11 units: two characters, a space, five letters, a space and a
    // four-byte character that takes a surrogate pair. The tagged string also has 11, because its
    // tags count. The empty one must give no quads.
    for (const char* s : {"Hello", "\xE5\xA4\x9C\xE8\x89\xB2 night \xF0\x9F\x98\x80", "<b>bold</b>", ""}) {
        SCOPED_TRACE(s);
        text->SetText(s);
        EXPECT_EQ(text->GetMesh().QuadCount(), Utf16Length(s));
    }
}

// Moves every vertex of its graphic one unit to the right.
class ShiftRight : public Component, public IMeshModifier {
public:
    // Edits the vertices in place, so running it twice on the same mesh would shift them by 2. The
    // test below relies on that to notice a rebuild that starts from already modified vertices.
    void ModifyMesh(MeshData& mesh) override {
        for (auto& v : mesh.vertices) v.pos.x += 1;
    }
};

TEST_F(DrawnWidgetTest, ATextRebuiltForItsModifierStartsFromItsLayoutAndFollowsItsChanges) {
    Node* n = MakeNode("txt", Vec2{0, 0}, Vec2{600, 100});
    auto* text = n->AddComponent<Text>();
    n->AddComponent<ShiftRight>();
    text->SetText("\xE5\xA4\x9C\xE8\x89\xB2");
    // Held by value, so later rebuilds of the text's mesh cannot change the reference positions.
    const MeshData first = text->GetMesh();
    ASSERT_EQ(first.QuadCount(), 2);
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        text->SetVerticesDirty();
        EXPECT_FLOAT_EQ(text->GetMesh().vertices[0].pos.x, first.vertices[0].pos.x)
            << "the modifier is applied once, to a fresh copy of the layout";
    }
    text->SetText("\xE5\xA4\x9C\xE8\x89\xB2 night");
    // Two characters, a space and five letters make 8 quads, with no explicit dirty call after
    // SetText.
    EXPECT_EQ(text->GetMesh().QuadCount(), 8);
    text->SetColor(Color{1, 0, 0, 1});
    EXPECT_EQ(text->GetMesh().vertices[0].color, (Color{1, 0, 0, 1}));
    text->SetAlignment(TextAnchor::UpperRight);
    const float right = text->GetMesh().vertices[0].pos.x;
    // The text is short in a rect 600 wide, so a margin of 100 shows the move without depending on
    // exact glyph widths.
    EXPECT_GT(right, first.vertices[0].pos.x + 100) << "a new alignment lays the text out again";
    n->Transform().SetSizeDelta(Vec2{800, 100});
    // The rect grows by 200 around its centre, so the right edge, and the text aligned to it,
    // moves by about 100. Half of that is asked for.
    EXPECT_GT(text->GetMesh().vertices[0].pos.x, right + 50) << "so does a wider rect";
}

}  // namespace

namespace {

TEST(UITexturesTest, TemplateNamesStayInsideTheAssetsFolder) {
    namespace fs = std::filesystem;
    // The assets folder is a process-wide setting, so the old value is kept here and put back at
    // the end for the tests that follow.
    const fs::path before = Eng::Paths::AssetsDir();
    const Eng::Test::TempDir tmp("ui");
    const fs::path dir = tmp / "assets";
    fs::create_directories(dir / "ui");
    // Width and height differ so that the Height() check below would notice swapped axes.
    Eng::Texture red(2, 3);
    red.Fill(Eng::Color{1, 0, 0, 1});
    ASSERT_TRUE(red.SavePng(dir / "ui" / "red.png").ok());
    // This file really exists outside the assets folder, so the null results below come from
    // refusing the name and not from a missing file.
    ASSERT_TRUE(red.SavePng(dir.parent_path() / "outside.png").ok());
    Eng::Paths::SetAssetsDir(dir);

    auto tex = Eng::UITextures::Load("ui/red.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Height(), 3);
    EXPECT_EQ(Eng::UITextures::Load("ui/red.png"), tex);  // shared while in use
    EXPECT_EQ(Eng::UITextures::Load("../outside.png"), nullptr);
    // An absolute name needs its own check: joining it to the assets folder with the path operator
    // would discard the folder and point straight at the outside file.
    EXPECT_EQ(Eng::UITextures::Load((dir.parent_path() / "outside.png").string()), nullptr);
    EXPECT_EQ(Eng::UITextures::Load("ui/missing.png"), nullptr);
    // The temporary assets folder holds no file for this name, so it has to be served without one.
    EXPECT_NE(Eng::UITextures::Load("builtin:rounded"), nullptr);

    Eng::Paths::SetAssetsDir(before);
}

}  // namespace
