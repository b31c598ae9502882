// Blurred backdrops drawn by the real renderer off screen (SDL backend, offscreen
// driver): a settings-like panel opened over a home-like panel sits on a blurred copy of
// the home panel, never of itself, the right way up. The frame with a popup over that
// backdrop is saved as popup_over_blur.png in the working directory for a look by eye.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/app/SdlBackend.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "src/core/UIBasePanel.h"
#include "src/core/UIManager.h"
#include "src/core/blur/BlurViewHelper.h"
#include "src/core/blur/UIBlurPanel.h"
#include "src/core/shell/ShellUI.h"
#include "tests/src/ui/OffscreenScene.h"
#include "tests/src/ui/UITestScene.h"

namespace {

using namespace Qel;

constexpr int W = 640, H = 360;  // window pixels
const Eng::Color HOME_RED{0.55f, 0.08f, 0.08f, 1};
const Eng::Color HOME_GOLD{0.78f, 0.64f, 0.35f, 1};
const Eng::Color BOX_GREEN{0.1f, 0.75f, 0.2f, 1};

Eng::Node* Block(Eng::Node* parent, const char* name, Eng::Vec2 anchor, Eng::Vec2 pos, Eng::Vec2 size,
                 Eng::Color color) {
    Eng::Node* n = parent->CreateChild(name);
    n->Transform().SetAnchors(anchor, anchor);
    n->Transform().SetPivot(anchor);
    n->Transform().SetAnchoredPosition(pos);
    n->Transform().SetSizeDelta(size);
    n->AddComponent<Eng::Image>()->color = color;
    return n;
}

// A home-like screen: dark red with a light square in the middle and a gold block in the
// top-left corner (which tells up from down in the copy).
class UITestHomePanel : public UIBasePanel {
public:
    static constexpr const char* Name = "UITestHomePanel";
    void OnInit(std::shared_ptr<Eng::UIPanelData>) override {
        node()->AddComponent<Eng::Image>()->color = HOME_RED;
        Block(node(), "Square", {0.5f, 0.5f}, {0, 0}, {400, 400}, Eng::Color{0.95f, 0.93f, 0.88f, 1});
        Block(node(), "Corner", {0, 1}, {0, 0}, {500, 300}, HOME_GOLD);
        Eng::Node* title = node()->CreateChild("Title");
        title->Transform().SetAnchors({0.5f, 0}, {0.5f, 0});
        title->Transform().SetAnchoredPosition({0, 160});
        title->Transform().SetSizeDelta({1200, 120});
        auto* t = title->AddComponent<Eng::Text>();
        t->SetFontSize(96);
        t->SetAlignment(Eng::TextAnchor::MiddleCenter);
        t->color = Eng::Color{0.91f, 0.89f, 0.84f, 1};
        t->SetText("第一章 雨夜");
    }
};

// A settings-like screen on a blurred backdrop, with a green box of its own.
class UITestSettingPanel : public UIBlurPanel {
public:
    static constexpr const char* Name = "UITestSettingPanel";
    void OnInit(std::shared_ptr<Eng::UIPanelData>) override {
        Block(node(), "Box", {0.5f, 0.5f}, {0, 0}, {300, 200}, BOX_GREEN);
    }
    void OnShow() override {
        need_blur_bg = true;
        UIBlurPanel::OnShow();
        ShowBlur();
    }
};

bool IsGreen(Eng::Color c) {
    return c.g > c.r + 0.25f && c.g > c.b + 0.25f;
}
bool Near(Eng::Color a, Eng::Color b, float tol) {
    return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
}

class BlurRenderTest : public QelTest::OffscreenScene<QelTest::UITestScene> {
protected:
    void SetUp() override {
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        UITestScene::SetUp();
        UIManager::Register<UITestHomePanel>();
        UIManager::Register<UITestSettingPanel>();
    }
};

TEST_F(BlurRenderTest, SettingsOverHomeSitsOnABlurredHomeNeverOnItself) {
    ASSERT_NE(UIManager::Open<UITestHomePanel>(), nullptr);
    Step(2);
    auto* settings = UIManager::Open<UITestSettingPanel>();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->node()->ActiveSelf());
    Step(1);
    ASSERT_TRUE(settings->node()->ActiveSelf()) << "the copy never arrived";
    ASSERT_NE(settings->blur_bg_rt, nullptr);
    ASSERT_EQ(settings->blur_bg_rt->Width(), W / 2);

    auto copy = backend->GetRenderer().ReadPixels(*settings->blur_bg_rt);
    ASSERT_NE(copy, nullptr);
    int green = 0;
    for (int y = 0; y < copy->Height(); y += 2)
        for (int x = 0; x < copy->Width(); x += 2) green += IsGreen(copy->GetPixel(x, y)) ? 1 : 0;
    EXPECT_EQ(green, 0) << "the settings panel is in its own backdrop";
    const int cw = copy->Width(), ch = copy->Height();
    EXPECT_GT(copy->GetPixel(cw / 2, ch / 2).r, 0.8f) << "the home panel's square is not in the copy";
    EXPECT_TRUE(Near(copy->GetPixel(cw - 6, ch - 6), HOME_RED, 0.12f));
    // Blurred: the square's edge is a ramp, not a step, in the copy.
    const float squareEdge = cw / 2.0f - 400.0f * ch / 1080.0f / 2.0f * 1.0f;
    const Eng::Color edge = copy->GetPixel(static_cast<int>(squareEdge), ch / 2);
    EXPECT_GT(edge.g, HOME_RED.g + 0.1f);
    EXPECT_LT(edge.g, 0.85f);

    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    // The panel's own box on top, the blurred home around it, the gold corner at the top.
    EXPECT_TRUE(IsGreen(frame->GetPixel(W / 2, H / 2)));
    EXPECT_TRUE(Near(frame->GetPixel(W - 6, H - 6), HOME_RED, 0.12f));
    EXPECT_TRUE(Near(frame->GetPixel(20, 20), HOME_GOLD, 0.15f)) << "the backdrop is upside down";
    EXPECT_TRUE(Near(frame->GetPixel(20, H - 20), HOME_RED, 0.15f));

    // A popup over the blurred backdrop, saved for a look.
    ShowPopup([](UIPopupCommonData& d) { d.Content = "是否确定退出游戏?"; });
    Step(2);
    EXPECT_TRUE(backend->SaveScreenshot(app->Root(), "popup_over_blur.png").ok());
}

TEST_F(BlurRenderTest, TextureBlurSoftensAPictureOnTheGpu) {
    // Black left half, white right half: blurred, the columns next to the edge are grey.
    auto src = std::make_shared<Eng::Texture>(64, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            src->SetPixel(x, y, x < 32 ? Eng::Color{0, 0, 0, 1} : Eng::Color{1, 1, 1, 1});
    std::shared_ptr<Eng::RenderTexture> out;
    const Eng::BlurData data{2, 1, 1, 1};
    BlurViewHelper::StartBlur(src, &data,
                              [&](std::shared_ptr<Eng::RenderTexture> rt) { out = std::move(rt); });
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Width(), 64);
    auto px = backend->GetRenderer().ReadPixels(*out);
    ASSERT_NE(px, nullptr);
    const float left = px->GetPixel(31, 8).r, right = px->GetPixel(32, 8).r;
    EXPECT_GT(left, 0.05f) << "no light crossed the edge";
    EXPECT_LT(right, 0.95f) << "no dark crossed the edge";
    EXPECT_LT(px->GetPixel(2, 8).r, 0.05f);
    EXPECT_GT(px->GetPixel(61, 8).r, 0.95f);
}

}  // namespace
