// The panorama drawn offscreen: the 360-degree picture seen from inside at two yaws with a
// prop over it, and the flat scene with its toolbar along the bottom. With
// QEL_PANORAMA_SHOT set to a folder, the frames are written there as PNGs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/gfx/3d/Viewport3D.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UITransitionPanelData.h"
#include "src/data/JPanoramaInfo.h"
#include "src/explore/panorama/PanoramaCamera.h"
#include "src/explore/panorama/PanoramaGameRoot.h"
#include "tests/src/explore/panorama/PanoramaTestScene.h"
#include "tests/src/ui/OffscreenScene.h"

namespace QelTest {
namespace {

using namespace Qel;
namespace fs = std::filesystem;

constexpr int W = 960, H = 540;
const Eng::Color RED{1, 0, 0, 1}, GREEN{0, 1, 0, 1}, BLUE{0, 0, 1, 1}, YELLOW{1, 1, 0, 1};
const Eng::Color FLAT{0.3f, 0.5f, 0.7f, 1};

const char* BASE = R"({
 "scenes": [
  {"sceneid": 1501, "bgimg": "pano/quarters.png", "prosids": [1]},
  {"sceneid": 1502, "bgimg": "pano/flat.png", "prosids": [2], "extdata": {"normal2d": 1}}
 ],
 "proslist": [
  {"proid": 1, "sceneid": 1501, "img": "prop/white.png", "position": [0, 250, 600], "imgw": 100, "imgh": 100},
  {"proid": 2, "sceneid": 1502, "istool": 1, "title": "卡片", "img": "prop/white.png", "icon": "prop/white.png",
   "position": [300, 0, 0], "imgw": 200, "imgh": 200}
 ]})";

class PanoramaRenderTest : public OffscreenScene<PanoramaTestScene> {
protected:
    void SetUp() override {
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        PanoramaTestScene::SetUp();
        // An equirectangular picture in four quarters of longitude, a flat picture of one
        // colour larger than the screen (pixels show as UI units), and a white prop.
        const fs::path cache = mData / "CS" / "FilesCache";
        fs::create_directories(cache / "pano");
        fs::create_directories(cache / "prop");
        Eng::Texture quarters(64, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                quarters.SetPixel(x, y, x < 16 ? RED : x < 32 ? GREEN : x < 48 ? BLUE : YELLOW);
        ASSERT_TRUE(quarters.SavePng(cache / "pano" / "quarters.png").ok());
        Eng::Texture flat(2560, 1440);
        for (int y = 0; y < 1440; ++y)
            for (int x = 0; x < 2560; ++x) flat.SetPixel(x, y, FLAT);
        ASSERT_TRUE(flat.SavePng(cache / "pano" / "flat.png").ok());
        Eng::Texture white(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) white.SetPixel(x, y, Eng::Color{1, 1, 1, 1});
        ASSERT_TRUE(white.SavePng(cache / "prop" / "white.png").ok());
        UseBaseData(BASE);
    }
    // The captured colour at a UI point.
    Eng::Color At(const Eng::Texture& frame, Eng::Vec2 ui) {
        const Eng::Vec2 p = app->Root().UIToScreen(ui);
        return frame.GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    static bool Near(Eng::Color a, Eng::Color b, float tol = 0.1f) {
        return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
    }
    void Shot(const Eng::Texture& frame, const char* name) {
        if (const char* dir = std::getenv("QEL_PANORAMA_SHOT")) (void)frame.SavePng(fs::path(dir) / name);
    }
    void Turn(float yaw) {
        auto* cam = Root()->mPanoramaCamera;
        cam->targetAngles = cam->CurrentAngles = Eng::Vec2{0, yaw};
        cam->node()->Transform().SetLocalRotation(Eng::Vec3{0, yaw, 0});
        Step(2);
    }
};

TEST_F(PanoramaRenderTest, TheSphereShowsThePictureAroundTheViewerAndThePropOverIt) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    RunFor(3.5f);  // the toast is gone
    Turn(0);
    auto ahead = backend->Capture(app->Root());
    ASSERT_NE(ahead, nullptr);
    Shot(*ahead, "panorama-360-yaw0.png");
    // Straight ahead is the picture's middle: the second quarter left of it, the third right.
    EXPECT_TRUE(Near(At(*ahead, Eng::Vec2{-150, -100}), GREEN));
    EXPECT_TRUE(Near(At(*ahead, Eng::Vec2{150, -100}), BLUE));
    Eng::Vec2 prop;
    ASSERT_TRUE(Root()->mView->ProjectToUI(Root()->FindSceneObjByPropID(1), prop));
    EXPECT_GT(prop.y, 100.0f) << "the prop sits above the middle";
    EXPECT_TRUE(Near(At(*ahead, prop), Eng::Color{1, 1, 1, 1}));
    // A quarter turn to the right: the third and fourth quarters, and no prop.
    Turn(90);
    auto right = backend->Capture(app->Root());
    ASSERT_NE(right, nullptr);
    Shot(*right, "panorama-360-yaw90.png");
    EXPECT_TRUE(Near(At(*right, Eng::Vec2{-150, -100}), BLUE));
    EXPECT_TRUE(Near(At(*right, Eng::Vec2{150, -100}), YELLOW));
    EXPECT_FALSE(Near(At(*right, prop), Eng::Color{1, 1, 1, 1})) << "the prop is off to the left now";
}

TEST_F(PanoramaRenderTest, TheFlatSceneFillsTheScreenAndTheToolbarRunsAlongTheBottom) {
    ASSERT_NE(OpenScene(1502), nullptr);
    CloseGuide();
    ASSERT_TRUE(ClickProp(2));
    RunFor(4.5f);  // the toasts are gone
    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    Shot(*frame, "panorama-2d-toolbar.png");
    const float w = app->Root().Width(), h = app->Root().Height();
    // The picture covers the screen to its corners.
    EXPECT_TRUE(Near(At(*frame, Eng::Vec2{-w / 2 + 4, h / 2 - 4}), FLAT));
    EXPECT_TRUE(Near(At(*frame, Eng::Vec2{w / 2 - 4, h / 2 - 4}), FLAT));
    // The toolbar darkens the bottom strip from edge to edge.
    for (float x : {-w / 2 + 10, w / 2 - 10}) {
        const Eng::Color c = At(*frame, Eng::Vec2{x, -h / 2 + 20});
        EXPECT_LT(c.b, FLAT.b - 0.2f) << "x " << x;
    }
    EXPECT_EQ(ToolbarIds(), "2");
    // Its one item shows the prop's white icon in the middle of the strip.
    Eng::Node* item = Root()->ContentList->Child(0);
    const Eng::Vec2 centre = item->Transform().TransformPoint(item->Transform().GetRect().Center());
    EXPECT_TRUE(Near(At(*frame, centre), Eng::Color{1, 1, 1, 1}, 0.15f));
}

}  // namespace
}  // namespace QelTest
