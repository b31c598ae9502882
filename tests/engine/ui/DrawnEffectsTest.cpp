// The effect widgets: page curl and book, corner offsets, gradient, sprite sheet,
// click punch.
#include "UITestScene.h"
#include "engine/gfx/3d/SpriteRenderer.h"
#include "engine/ui/book/PageCurl.h"
#include "engine/ui/book/PageCurlBook.h"
#include "engine/ui/book/PageCurlGeometry.h"
#include "engine/ui/images/ClickEffect.h"
#include "engine/ui/images/CornerImage.h"
#include "engine/ui/images/Gradient.h"
#include "engine/ui/images/SpriteSheetAnimation.h"

namespace {

using namespace Eng;

float Area(const std::vector<GeoQuad>& quads) {
    float total = 0;
    for (const auto& q : quads) {
        float a = 0;
        for (int i = 0; i < 4; ++i)
            a += q.pos[i].x * q.pos[(i + 1) % 4].y - q.pos[(i + 1) % 4].x * q.pos[i].y;
        total += std::fabs(a) * 0.5f;
    }
    return total;
}

TEST(PageCurlGeometryTest, FoldSplitsThePageAndMirrorsTheFreeCorner) {
    const Rect page{0, 0, 200, 300};
    // Corner pulled half-way in along the bottom: a vertical fold at x = 150.
    CurlShapes s = PageCurlGeometry::Curl(page, true, Vec2{100, 0});
    EXPECT_NEAR(Area(s.flat), 150 * 300, 0.5);
    EXPECT_NEAR(Area(s.turned), 50 * 300, 0.5);
    for (const auto& q : s.turned)
        for (const Vec2& p : q.pos) {
            EXPECT_GE(p.x, 100 - 1e-3);
            EXPECT_LE(p.x, 150 + 1e-3);
        }
    // Resting corner: the whole page is flat.
    s = PageCurlGeometry::Curl(page, true, Vec2{200, 0});
    EXPECT_NEAR(Area(s.flat), 200 * 300, 0.5);
    EXPECT_TRUE(s.turned.empty());
    // The paper does not stretch: a corner pulled far away stays a page width from the spine.
    const Vec2 c = PageCurlGeometry::LimitCorner(page, true, Vec2{-500, 0});
    EXPECT_NEAR(c.x, -200, 1e-3);
}

class DrawnEffectsTest : public EngTest::UITestScene {};

TEST_F(DrawnEffectsTest, BookFlipsByAnimationAndByDrag) {
    Node* n = MakeNode("book", Vec2{0, 0}, Vec2{800, 500});
    n->AddComponent<EngTest::HitArea>();
    auto* book = n->AddComponent<PageCurlBook>();
    for (int i = 0; i < 3; ++i) {
        PageCurlBook::Paper p;
        p.front = MakeNode("front" + std::to_string(i), Vec2{200, 0}, Vec2{400, 500}, n);
        p.back = MakeNode("back" + std::to_string(i), Vec2{-200, 0}, Vec2{400, 500}, n);
        book->papers.push_back(p);
    }
    std::vector<int> flips;
    book->onFlip.AddListener([&](int paper) { flips.push_back(paper); });
    book->SetCurrentPaper(1);
    Frame();
    EXPECT_TRUE(book->papers[1].front->ActiveSelf());
    EXPECT_TRUE(book->papers[0].back->ActiveSelf());
    EXPECT_FALSE(book->papers[1].back->ActiveSelf());

    ASSERT_TRUE(book->FlipRight());
    EXPECT_FALSE(book->FlipRight());  // already turning
    // Mid-turn the next front lies beneath; the turning front is drawn by the curl.
    Frames(10);
    EXPECT_TRUE(book->IsFlipping());
    EXPECT_TRUE(book->papers[2].front->ActiveSelf());
    EXPECT_FALSE(book->papers[1].front->ActiveSelf());
    // Without a renderer the sheet is plain paper, shown from the first turn on.
    for (const char* part : {"curl/flat", "curl/turned"}) {
        Node* curl = n->Find(part);
        ASSERT_NE(curl, nullptr) << part;
        EXPECT_TRUE(curl->ActiveInHierarchy()) << part;
        EXPECT_EQ(curl->GetComponent<PageCurl>()->texture, book->paperTexture) << part;
        EXPECT_EQ(curl->GetComponent<PageCurl>()->color, book->paperColor) << part;
    }
    Frames(30);
    EXPECT_FALSE(book->IsFlipping());
    EXPECT_EQ(book->CurrentPaper(), 2);
    EXPECT_TRUE(book->papers[1].back->ActiveSelf());
    EXPECT_EQ(flips, (std::vector<int>{2}));

    // Drag the left page corner over the spine: it turns back to paper 1.
    Drag(Vec2{-380, -240}, Vec2{300, -240}, 10);
    Frames(40);
    EXPECT_EQ(book->CurrentPaper(), 1);
    // A short drag falls back and changes nothing.
    Drag(Vec2{380, -240}, Vec2{300, -240}, 5);
    Frames(40);
    EXPECT_EQ(book->CurrentPaper(), 1);
    EXPECT_EQ(flips, (std::vector<int>{2, 1}));
}

TEST_F(DrawnEffectsTest, CornerOffsetsMoveTheirCornersOnly) {
    Node* n = MakeNode("door", Vec2{0, 0}, Vec2{100, 200});
    auto* door = n->AddComponent<CornerImage>();
    door->SetCornerOffset(CornerImage::Corner::TopRight, Vec2{0, -25});
    door->SetCornerOffset(CornerImage::Corner::BottomRight, Vec2{0, 20});
    const MeshData& m = door->GetMesh();
    ASSERT_EQ(m.QuadCount(), 1);
    EXPECT_EQ(m.vertices[0].pos, (Vec3{-50, 100, 0}));  // top-left untouched
    EXPECT_EQ(m.vertices[1].pos, (Vec3{50, 75, 0}));    // top-right
    EXPECT_EQ(m.vertices[2].pos, (Vec3{50, -80, 0}));   // bottom-right
}

TEST_F(DrawnEffectsTest, GradientTintsBottomToTop) {
    Node* n = MakeNode("g", Vec2{0, 0}, Vec2{100, 100});
    auto* image = n->AddComponent<Image>();
    auto* gradient = n->AddComponent<Gradient>();
    gradient->from = Color{1, 0, 0, 1};
    gradient->to = Color{0, 0, 1, 0.5f};
    gradient->SetDirty();
    const MeshData& m = image->GetMesh();
    EXPECT_EQ(m.vertices[0].color, (Color{0, 0, 1, 0.5f}));  // top-left
    EXPECT_EQ(m.vertices[3].color, (Color{1, 0, 0, 1}));     // bottom-left
}

TEST_F(DrawnEffectsTest, SpriteSheetStepsThroughFramesAndClickPunchRestoresScale) {
    Node* n = MakeNode("hint", Vec2{0, 0}, Vec2{100, 100});
    n->AddComponent<EngTest::HitArea>();
    auto* image = n->AddComponent<Image>();
    auto* anim = n->AddComponent<SpriteSheetAnimation>();
    anim->columns = 2;
    anim->rows = 2;
    anim->framesPerSecond = 10;
    auto* punch = n->AddComponent<ClickEffect>();
    Frame(0.01f);
    EXPECT_EQ(anim->CurrentFrame(), 0);
    EXPECT_EQ(image->uvRect, (Rect{0, 0.5f, 0.5f, 0.5f}));  // top-left cell
    Frame(0.1f);
    Frame(0.1f);
    Frame(0.05f);  // 0.26 s: the third frame
    EXPECT_EQ(anim->CurrentFrame(), 2);
    EXPECT_EQ(image->uvRect, (Rect{0, 0, 0.5f, 0.5f}));

    // The same frames on a 3D sprite (the panorama's hint marker).
    Node* marker = MakeNode("marker", Vec2{0, 0}, Vec2{10, 10});
    auto* sprite = marker->AddComponent<SpriteRenderer>();
    auto* sheet = marker->AddComponent<SpriteSheetAnimation>();
    sheet->columns = 4;
    sheet->framesPerSecond = 10;
    Frame(0.01f);
    EXPECT_EQ(sprite->uvRect, (Rect{0, 0, 0.25f, 1}));
    sheet->SetFrame(3);
    EXPECT_EQ(sprite->uvRect, (Rect{0.75f, 0, 0.25f, 1}));

    Down(Vec2{0, 0});
    Frame(0.05f);
    EXPECT_LT(n->Transform().LocalScale().x, 1.0f);
    EXPECT_TRUE(punch->IsPlaying());
    Up(Vec2{0, 0});
    Frames(3, 0.05f);
    EXPECT_FALSE(punch->IsPlaying());
    EXPECT_EQ(n->Transform().LocalScale(), (Vec3{1, 1, 1}));
}

}  // namespace
