// The 3D path: a textured sphere seen from inside, world-space sprites in drawing
// order, and picking box colliders with a ray.
#include <gtest/gtest.h>

#include "GlTestContext.h"
#include "engine/gfx/3d/BoxCollider.h"
#include "engine/gfx/3d/Camera3D.h"
#include "engine/gfx/3d/Mesh.h"
#include "engine/gfx/3d/MeshRenderer.h"
#include "engine/gfx/3d/SpriteRenderer.h"
#include "engine/gfx/3d/Viewport3D.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/effects/PostEffects.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventHandlers.h"
#include "engine/scene/events/EventSystem.h"

using namespace Eng;

namespace {

// Counts the clicks that reach its node.
class ClickCounter : public Component, public IPointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override { ++clicks; }
    int clicks = 0;
};

// A UI rectangle that catches the pointer (a panel in front of the view).
class Blocker : public Component {
public:
    bool IsRaycastTarget() const override { return true; }
};

class Scene3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<UIRoot>(192, 108);
        view = root->Layer(UILayer::Background)->CreateChild("scene");
        view->Transform().SetAnchors(Vec2{0, 0}, Vec2{1, 1});
        view->Transform().SetSizeDelta(Vec2{0, 0});
        viewport = view->AddComponent<Viewport3D>();
        Node* camNode = view->CreateChild("camera");
        camera = camNode->AddComponent<Camera3D>();
        camera->fieldOfView = 60;
        // The sphere: left half of the picture green, right half blue.
        auto pano = std::make_shared<Texture>(8, 4);
        pano->filter = TextureFilter::Nearest;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) pano->SetPixel(x, y, x < 4 ? Color{0, 1, 0, 1} : Color{0, 0, 1, 1});
        Node* sphere = view->CreateChild("sphere");
        sphere->Transform().SetLocalScale(Vec3{50, 50, 50});
        auto* mr = sphere->AddComponent<MeshRenderer>();
        mr->mesh = Mesh::Sphere();
        mr->texture = pano;
        mr->sortingOrder = -1;
    }
    Node* Sprite(const char* name, Vec3 pos, Color color, int order) {
        Node* n = view->CreateChild(name);
        n->Transform().SetLocalPosition(pos);
        auto* s = n->AddComponent<SpriteRenderer>();
        s->color = color;
        s->size = Vec2{2, 2};
        s->sortingOrder = order;
        n->AddComponent<BoxCollider>()->size = Vec3{2, 2, 0.1f};
        return n;
    }
    std::unique_ptr<UIRoot> root;
    Node* view = nullptr;
    Viewport3D* viewport = nullptr;
    Camera3D* camera = nullptr;
};

TEST_F(Scene3DTest, PickingHitsTheNearestBoxUnderThePoint) {
    Node* near = Sprite("near", Vec3{0, 0, 5}, Color{1, 0, 0, 1}, 0);
    Node* far = Sprite("far", Vec3{0, 0, 10}, Color{1, 1, 0, 1}, 0);
    EXPECT_EQ(viewport->Raycast(Vec2{0, 0}), near);
    const auto all = viewport->RaycastAll(Vec2{0, 0});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], far);
    EXPECT_EQ(viewport->Raycast(Vec2{900, 500}), nullptr);
    near->SetActive(false);
    EXPECT_EQ(viewport->Raycast(Vec2{0, 0}), far);
    // Turning the camera 90 degrees to the right looks away from both.
    camera->node()->Transform().SetLocalRotation(Vec3{0, 90, 0});
    EXPECT_EQ(viewport->Raycast(Vec2{0, 0}), nullptr);
    EXPECT_NEAR(camera->HorizontalFov(16.0f / 9.0f), 91.49f, 0.1f);
}

TEST_F(Scene3DTest, SphereIsSeenFromInsideUnmirroredAndSpritesDrawInOrder) {
    REQUIRE_GL();
    PostEffects::Get().Reset();
    auto* gl = GlTestContext::Get();
    auto frame = gl->DrawAndRead(*root);
    // Ahead is the picture's centre: green on the left, blue on the right.
    const Color l = PixelAtUI(*frame, *root, -200, 0), r = PixelAtUI(*frame, *root, 200, 0);
    EXPECT_GT(l.g, 0.9f);
    EXPECT_LT(l.b, 0.1f);
    EXPECT_GT(r.b, 0.9f);
    EXPECT_LT(r.g, 0.1f);

    // A sprite with a higher order draws over a nearer one with a lower order.
    Sprite("front", Vec3{0, 0, 5}, Color{1, 0, 0, 1}, 0);
    Sprite("back", Vec3{0, 0, 10}, Color{1, 1, 1, 1}, 1);
    frame = gl->DrawAndRead(*root);
    const Color c = PixelAtUI(*frame, *root, 0, 0);
    EXPECT_GT(c.g, 0.9f);  // white, the later order
    EXPECT_GE(gl->Renderer().Stats().drawCalls, 3);
}

TEST_F(Scene3DTest, ClicksOnTheViewReachTheHitBoxUnlessUIIsInFront) {
    EventSystem events(*root);
    Node* prop = Sprite("prop", Vec3{0, 0, 5}, Color{1, 0, 0, 1}, 0);
    auto* counter = prop->AddComponent<ClickCounter>();
    auto click = [&](Vec2 ui) {
        const Vec2 screen = root->UIToScreen(ui);
        events.PointerDown(0, screen);
        events.PointerUp(0, screen);
    };
    // Without raycastTarget the view is not in the pointer's way at all.
    click(Vec2{0, 0});
    EXPECT_EQ(counter->clicks, 0);
    EXPECT_EQ(events.Raycast(Vec2{0, 0}), nullptr);

    viewport->raycastTarget = true;
    click(Vec2{0, 0});
    EXPECT_EQ(counter->clicks, 1);
    EXPECT_EQ(events.Raycast(Vec2{0, 0}), prop);
    EXPECT_FALSE(events.IsPointerOverUI()) << "the view behind the UI is not UI";
    // Beside the box the view itself is hit, and nothing clicks.
    EXPECT_EQ(events.Raycast(Vec2{900, 500}), view);
    click(Vec2{900, 500});
    EXPECT_EQ(counter->clicks, 1);

    // The projection of the box's node lands where a click hits it, also after a turn.
    camera->node()->Transform().SetLocalRotation(Vec3{0, 20, 0});
    Vec2 at;
    ASSERT_TRUE(viewport->ProjectToUI(prop, at));
    EXPECT_LT(at.x, -100.0f) << "turned right, the box is seen on the left";
    EXPECT_EQ(events.Raycast(at), prop);
    click(at);
    EXPECT_EQ(counter->clicks, 2);
    camera->node()->Transform().SetLocalRotation(Vec3{0, 180, 0});
    EXPECT_FALSE(viewport->ProjectToUI(prop, at)) << "behind the camera";
    camera->node()->Transform().SetLocalRotation(Vec3{0, 0, 0});

    // A panel in front of the view takes the click: the box behind it gets nothing.
    Node* panel = root->Layer(UILayer::Common)->CreateChild("panel");
    panel->Transform().SetAnchors(Vec2{0, 0}, Vec2{1, 1});
    panel->Transform().SetSizeDelta(Vec2{0, 0});
    panel->AddComponent<Blocker>();
    EXPECT_EQ(events.Raycast(Vec2{0, 0}), panel);
    click(Vec2{0, 0});
    EXPECT_EQ(counter->clicks, 2);
    EXPECT_TRUE(events.IsPointerOverUI());
    const auto all = events.RaycastAll(Vec2{0, 0});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], panel);
    EXPECT_EQ(all[1], prop);
    EXPECT_EQ(all[2], view);
}

}  // namespace
