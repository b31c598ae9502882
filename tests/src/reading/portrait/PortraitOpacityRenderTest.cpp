// The role portraits drawn by the real renderer off screen (SDL backend, offscreen driver)
// over plain backgrounds of contrasting colours: a pixel inside a portrait's body is the
// body's own colour from the demo bundle's atlas (times the light of a role beside the
// speaker), the same over every background, so nothing behind a portrait shows through.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/SdlBackend.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/gfx/Texture.h"
#include "engine/media/SkeletonBundle.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/RawImage.h"
#include "src/reading/PanelSpine.h"
#include "tests/src/reading/ReadingTestScene.h"
#include "tests/src/ui/OffscreenScene.h"

namespace {

using namespace Qel;

// Draws the reading scene into a texture and compares single pixels with the pictures they come
// from. DemoPortrait loads a bundle and ShoulderColor reads the reference colour from its atlas.
// The fixture strips the scene down to the background and the portrait layer, and FrameOver
// recolours that background and captures a frame. The test then checks the same two points over
// each background, so any share of the background in a portrait shows as a difference.
constexpr int W = 640, H = 360;  // window pixels

// Sum over three channels, from 0 for equal colours to 3 for black against white; alpha is left
// out.
float Diff(Eng::Color a, Eng::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

// Used in failure messages only. Channels are rounded to 0 to 255, so 0.5 is shown as 128.
std::string Show(Eng::Color c) {
    auto byte = [](float v) { return std::to_string(static_cast<int>(std::lround(v * 255))); };
    return "(" + byte(c.r) + ", " + byte(c.g) + ", " + byte(c.b) + ", " + byte(c.a) + ")";
}

// Returns null after a failed load. The failure recorded here does not stop the test, so the
// caller has to check the pointer before using it.
std::shared_ptr<Eng::SkeletonBundle> DemoPortrait(const std::string& key) {
    auto made = Eng::SkeletonBundle::Load(std::filesystem::path(QEL_SOURCE_DIR) / "content" / "demo" /
                                          "media" / "role" / (key + ".unity3di"));
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    return made.ok() ? made.value() : nullptr;
}

// The body picture's colour at a shoulder (15 % across, 60 % down), where the uniform is
// plain cloth.
Eng::Color ShoulderColor(const Eng::SkeletonBundle& bundle) {
    const Eng::AtlasRegion* body = bundle.atlas.Find("body");
    // Transparent black stands for a missing region or page; it fails the caller's check for alpha
    // 1.
    if (!body || bundle.atlas.Pages().empty()) return Eng::Color{0, 0, 0, 0};
    // Multiplied before dividing, since 15 / 100 alone is 0 in integers. A body 200 wide is read
    // 30 pixels in from its left side.
    return bundle.atlas.Pages()[0].texture->GetPixel(body->x + body->width * 15 / 100,
                                                     body->y + body->height * 60 / 100);
}

class PortraitOpacityRenderTest : public QelTest::OffscreenScene<QelTest::ReadingTestScene> {
protected:
    void SetUp() override {
        // The window comes before the scene. Without one the skip leaves SetUp here, with neither
        // scene nor panels made.
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        ReadingTestScene::SetUp();
        Eng::Node* frame = ReadPanel();
        ASSERT_NE(frame, nullptr);
        back = frame->Find<Eng::RawImage>("mIvBack");
        ASSERT_NE(back, nullptr);
        // A white texture multiplied by the tint is the tint, so the colour given to FrameOver is
        // what appears on screen.
        back->texture = Eng::Texture::White();
        // These panels could cover the points that are sampled.
        for (const char* hidden : {"mIvFront", "PanelCont", "PanelTopControl", "PanelReadSetting"})
            if (Eng::Node* n = frame->Find(hidden)) n->SetActive(false);
        Eng::Node* layer = frame->Find("PanelSpine");
        ASSERT_NE(layer, nullptr);
        // Uses the component if the node already has one, so that two of them don't manage the
        // same layer.
        spine = layer->GetComponent<PanelSpine>() ? layer->GetComponent<PanelSpine>()
                                                  : layer->AddComponent<PanelSpine>();
    }
    void TearDown() override {
        // app is unset when SetUp was skipped. Otherwise the tweens go before the scene they act
        // on.
        if (app) Eng::TweenManager::KillAll();
        OffscreenScene::TearDown();
    }
    std::shared_ptr<Eng::Texture> FrameOver(Eng::Color background) {
        // The same scene is recoloured and drawn again, so two captures differ in nothing but the
        // background.
        back->SetColor(background);
        Step(2);
        return backend->Capture(app->Root());
    }

    Eng::RawImage* back = nullptr;
    PanelSpine* spine = nullptr;
};

TEST_F(PortraitOpacityRenderTest, BodiesOfTheSpeakerAndTheDimmedRoleHideTheBackground) {
    auto speaker = DemoPortrait("linmo");
    auto beside = DemoPortrait("xiaoyu");
    ASSERT_TRUE(speaker && beside);
    std::vector<std::shared_ptr<JRoleDataInfo>> roles;
    for (const auto& [id, bundle] : {std::pair{1, speaker}, std::pair{2, beside}}) {
        auto role = std::make_shared<JRoleDataInfo>();
        role->roleid = id;
        role->spinecover = "role/" + std::to_string(id);
        // FuncTargetSpine hands out an untyped pointer. The lambda keeps its own copy, so the
        // bundle lives as long as the role.
        std::shared_ptr<void> b = bundle;
        role->FuncTargetSpine = [b](const std::string&) { return b; };
        roles.push_back(role);
    }
    // The 1 matches the roleid given to the speaker above, which leaves role 2 as the dimmed one.
    spine->ShowSpine(roles, 1);
    Eng::TweenManager::KillAll();  // the dimmed role's size settles at once

    const float dim = PanelSpine::DIM_LIGHT;
    const Eng::Color lit = ShoulderColor(*speaker);
    const Eng::Color cloth = ShoulderColor(*beside);
    // If the picture itself were translucent here, the background would rightly show and the
    // comparison would prove nothing.
    ASSERT_EQ(lit.a, 1.0f) << "the speaker's body picture is opaque at the shoulder";
    ASSERT_EQ(cloth.a, 1.0f) << "the other body picture is opaque at the shoulder";
    struct Case {
        const char* who;
        float x, y;  // fraction of the window, from the top left
        Eng::Color expected;
    } cases[] = {
        {"the speaker (left of the screen's right half)", 0.844f, 0.625f, lit},
        {"the dimmed role", 0.195f, 0.625f, Eng::Color{cloth.r * dim, cloth.g * dim, cloth.b * dim, 1}},
    };
    // Black and white lie at opposite ends of every channel, so a 5 % leak would set the two
    // results apart by 0.15 in Diff, over ten times the tolerance.
    const Eng::Color backgrounds[] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {1, 0, 1, 1}};
    for (const Eng::Color& bg : backgrounds) {
        auto frame = FrameOver(bg);
        ASSERT_NE(frame, nullptr);
        // Makes sure the background is drawn at all; otherwise the portraits would look the same
        // over each colour for the wrong reason.
        ASSERT_LT(Diff(frame->GetPixel(W / 2, 4), bg), 0.05f) << "the background shows above the portraits";
        for (const Case& c : cases) {
            // The speaker is read at pixel (540, 225), the dimmed role at (124, 225).
            const Eng::Color got = frame->GetPixel(static_cast<int>(c.x * W), static_cast<int>(c.y * H));
            // The limit is for three channels together, about one 8-bit step each, which leaves
            // room for rounding.
            EXPECT_LT(Diff(got, c.expected), 3.5f / 255)
                << c.who << " over " << Show(bg) << ": got " << Show(got) << ", body " << Show(c.expected);
        }
    }
}

}  // namespace
