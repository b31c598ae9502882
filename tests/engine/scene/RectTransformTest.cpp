// Rect transform math against hand-computed layouts, point conversions, keeping
// the world placement when reparenting, and the UI root's height-matched scaling.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/UIRoot.h"

namespace Eng::Test {
namespace {

// The cases below fill this by position, so the field order must not change. Scale and rotation
// may be left out and then mean unscaled and unrotated; rotation is in degrees.
struct Placement {
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vec3 scale{1, 1, 1};
    float rotation = 0;
};

// Sets every field, so nothing in a case depends on a new node's defaults. Size delta and anchored
// position are offsets measured against the anchors and pivot.
void Apply(Node* n, const Placement& p) {
    RectTransform& t = n->Transform();
    t.SetAnchors(p.anchorMin, p.anchorMax);
    t.SetPivot(p.pivot);
    t.SetSizeDelta(p.sizeDelta);
    t.SetAnchoredPosition(p.anchoredPosition);
    t.SetLocalScale(p.scale);
    t.SetRotationZ(p.rotation);
}

struct RectCase {
    const char* name;
    // Each placement is a child of the one before it, so scale and rotation build up along the
    // chain.
    std::vector<Placement> chain;  // below a 1000x500 root centred at the origin
    Rect worldRect;                // expected bounds of the last node
    Vec2 worldPivot;               // expected world position of its pivot
};

class RectTransformMath : public SceneTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectTransformMath, WorldRectAndPivotMatchHandComputedLayout) {
    const RectCase& c = GetParam();
    Node* root = Node::Create("root");
    // With its pivot at the centre, the root spans x from -500 to 500 and y from -250 to 250, the
    // edges the expected numbers start from.
    root->Transform().SetSizeDelta(Vec2{1000, 500});
    Node* n = root;
    for (const Placement& p : c.chain) {
        n = n->CreateChild("n");
        Apply(n, p);
    }
    // These are axis-aligned bounds. In the rotated case, a 20x10 child turned by 90 degrees
    // measures 10x20, and its offset (50, 0) becomes (0, 50), so the rect starts at (-5, 40).
    const Rect r = n->Transform().WorldRect();
    EXPECT_NEAR(r.x, c.worldRect.x, 1e-3f);
    EXPECT_NEAR(r.y, c.worldRect.y, 1e-3f);
    EXPECT_NEAR(r.width, c.worldRect.width, 1e-3f);
    EXPECT_NEAR(r.height, c.worldRect.height, 1e-3f);
    const Vec2 pivot = n->Transform().WorldPosition();
    EXPECT_NEAR(pivot.x, c.worldPivot.x, 1e-3f);
    EXPECT_NEAR(pivot.y, c.worldPivot.y, 1e-3f);
    // Converting the world pivot back lands on the local origin.
    const Vec2 back = n->Transform().InverseTransformPoint(pivot);
    EXPECT_NEAR(back.x, 0, 1e-3f);
    EXPECT_NEAR(back.y, 0, 1e-3f);
}

// Equal insets: 1000 - 20 = 980 wide and 500 - 40 = 460 high, centred. Unequal insets: 970 wide
// with the centre at -5, so the left edge is -5 - 485 = -490. Top-left pivot: y points up, so the
// rect hangs from y 20 down to 20 - 100 = -80. Scaled parent: 400x200 doubled around (100, 0) puts
// its top-right corner at (500, 200); the child's 50 units become 100, so its rect starts at (400,
// 100).
INSTANTIATE_TEST_SUITE_P(
    Cases, RectTransformMath,
    ::testing::Values(RectCase{"StretchWithEqualInsets",
                               {{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}}},
                               {-490, -230, 980, 460},
                               {0, 0}},
                      RectCase{"StretchWithUnequalInsets",
                               {{{0, 0}, {1, 1}, {0.5f, 0.5f}, {-5, 0}, {-30, 0}}},
                               {-490, -250, 970, 500},
                               {-5, 0}},
                      RectCase{"CentreAnchorTopLeftPivot",
                               {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {10, 20}, {200, 100}}},
                               {10, -80, 200, 100},
                               {10, 20}},
                      RectCase{"TopRightCornerOfScaledParent",
                               {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {400, 200}, {2, 2, 1}},
                                {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50}}},
                               {400, 100, 100, 100},
                               {500, 200}},
                      RectCase{"ChildOfParentRotated90",
                               {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {1, 1, 1}, 90},
                                {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 0}, {20, 10}}},
                               {-5, 40, 10, 20},
                               {0, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

class RectTransformOps : public SceneTest {};

TEST_F(RectTransformOps, SizeHelpersKeepAnchorsAndPlaceFromEdges) {
    Node* root = Node::Create("root");
    root->Transform().SetSizeDelta(Vec2{1000, 500});
    Node* n = root->CreateChild("n");
    // The anchors span the parent's full width but none of its height, so only the horizontal size
    // depends on the parent.
    n->Transform().SetAnchors(Vec2{0, 0}, Vec2{1, 0});
    n->Transform().SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 600);
    EXPECT_FLOAT_EQ(n->Transform().Size().x, 600);
    // Size is the anchor span plus the size delta, so a width of 600 in a 1000-wide parent needs
    // 600 - 1000 = -400.
    EXPECT_FLOAT_EQ(n->Transform().SizeDelta().x, -400);

    n->Transform().SetPivot(Vec2{0.5f, 0.5f});
    // Each call places one axis only, so the Left call must leave the top inset and height alone.
    n->Transform().SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 30, 80);
    n->Transform().SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 10, 120);
    const Rect r = n->Transform().WorldRect();
    // The parent's left edge is at -500, and an inset of 10 gives -490. The top edge is at 250,
    // and an inset of 30 puts yMax at 220.
    EXPECT_NEAR(r.x, -490, 1e-3f);
    EXPECT_NEAR(r.yMax(), 250 - 30, 1e-3f);
    EXPECT_NEAR(r.width, 120, 1e-3f);
    EXPECT_NEAR(r.height, 80, 1e-3f);
}

TEST_F(RectTransformOps, SetParentKeepsWorldPlacementOnlyWhenAsked) {
    Node* root = Node::Create("root");
    root->Transform().SetSizeDelta(Vec2{1000, 500});
    Node* a = root->CreateChild("a");
    a->Transform().SetAnchoredPosition(Vec2{100, 50});
    // Scale and rotation on the new parent make the test meaningful: b's local values have to
    // change to cancel both.
    a->Transform().SetLocalScale(Vec3{2, 2, 1});
    a->Transform().SetRotationZ(30);
    Node* b = root->CreateChild("b");
    b->Transform().SetAnchoredPosition(Vec2{-200, 10});
    b->Transform().SetSizeDelta(Vec2{40, 40});

    // Corners are compared one by one because bounds alone could match after a turn or flip. The
    // values are taken before SetParent, which rewrites the local transform.
    const std::array<Vec2, 4> before = b->Transform().WorldCorners();
    b->SetParent(a, true);
    const std::array<Vec2, 4> after = b->Transform().WorldCorners();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(after[i].x, before[i].x, 1e-2f) << i;
        EXPECT_NEAR(after[i].y, before[i].y, 1e-2f) << i;
    }
    EXPECT_EQ(b->Parent(), a);

    Node* c = root->CreateChild("c");
    c->Transform().SetAnchoredPosition(Vec2{10, 0});
    // With false, the local values stay as they are. The anchored position is still (10, 0), and
    // the new parent's scale of 2 now shows in the world scale.
    c->SetParent(a, false);
    EXPECT_EQ(c->Transform().AnchoredPosition(), (Vec2{10, 0}));
    EXPECT_NEAR(c->Transform().WorldScale().x, 2, 1e-5f);
}

struct ScreenCase {
    int width, height;  // screen pixels
    // The height is fixed at 1080 units, so this is 1080 * width / height.
    float uiWidth;      // expected root width in units
};

class UIRootScaling : public SceneTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(UIRootScaling, RootIs1080HighAndAspectWide) {
    const ScreenCase& c = GetParam();
    UIRoot ui(c.width, c.height);
    EXPECT_FLOAT_EQ(ui.Height(), 1080);
    EXPECT_NEAR(ui.Width(), c.uiWidth, 1e-2f);
    // A layer fills the whole root, so its rect must have the root's size at every aspect ratio.
    const Rect layer = ui.Layer(UILayer::Common)->Transform().WorldRect();
    EXPECT_NEAR(layer.width, c.uiWidth, 1e-2f);
    EXPECT_NEAR(layer.height, 1080, 1e-2f);
    // Screen corners map to the root's corners and back.
    const Vec2 topLeft = ui.ScreenToUI(Vec2{0, 0});
    EXPECT_NEAR(topLeft.x, -c.uiWidth / 2, 1e-2f);
    EXPECT_NEAR(topLeft.y, 540, 1e-2f);
    const Vec2 bottomRight = ui.ScreenToUI(Vec2{float(c.width), float(c.height)});
    EXPECT_NEAR(bottomRight.x, c.uiWidth / 2, 1e-2f);
    EXPECT_NEAR(bottomRight.y, -540, 1e-2f);
    // An off-centre point with different x and y would expose swapped axes or a wrong sign in
    // either direction of the conversion.
    const Vec2 round = ui.UIToScreen(ui.ScreenToUI(Vec2{123, 456}));
    EXPECT_NEAR(round.x, 123, 1e-2f);
    EXPECT_NEAR(round.y, 456, 1e-2f);
}

// The 1280x720 screen gives 1080 * 1280 / 720 = 1920, the same as 1920x1080, so pixel count does
// not matter, only aspect. Portrait 1080x1920 gives 607.5, and 800x600 gives 1440.
INSTANTIATE_TEST_SUITE_P(Screens, UIRootScaling,
                         ::testing::Values(ScreenCase{1920, 1080, 1920}, ScreenCase{1280, 720, 1920},
                                           ScreenCase{2560, 1080, 2560}, ScreenCase{1080, 1920, 607.5f},
                                           ScreenCase{800, 600, 1440}));

TEST_F(RectTransformOps, UIRootLayersAreBackToFront) {
    UIRoot ui;
    Node* root = ui.RootNode();
    ASSERT_EQ(root->ChildCount(), 3);
    // Child order is the layer order, with Background first and Popup last, so the layers must be
    // created in this sequence.
    EXPECT_EQ(root->Child(0), ui.Layer(UILayer::Background));
    EXPECT_EQ(root->Child(1), ui.Layer(UILayer::Common));
    EXPECT_EQ(root->Child(2), ui.Layer(UILayer::Popup));
    // Changing the screen size must reach the existing layers too: at 2560x1080 one unit is one
    // pixel, so the popup layer becomes 2560 wide.
    ui.SetScreenSize(2560, 1080);
    EXPECT_NEAR(ui.Layer(UILayer::Popup)->Transform().Size().x, 2560, 1e-2f);
}

}  // namespace
}  // namespace Eng::Test
