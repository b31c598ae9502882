// Materials and full-screen passes: the grey material, the post-effect chain and
// the blur (texture blur and blurred copies of the frame).
#include <gtest/gtest.h>

#include "GlTestContext.h"
#include "engine/gfx/Graphic.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/effects/BlurData.h"
#include "engine/gfx/effects/PostEffects.h"
#include "engine/gfx/effects/ScreenBlur.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"

using namespace Eng;

namespace {

// Checks the blur settings arithmetic, the queue of blurred frame copies, and the materials and
// post-effect passes as they appear in pixels read back. The first two tests need no GL context;
// the rest use a fixture that builds a half red, half white screen, and each Draw renders it again
// into `frame`, which At then samples. PostEffects and ScreenBlur are shared by the whole process,
// so the fixture resets them before and after each test; otherwise an effect left on would change
// the next test's pixels and pass counts.
TEST(BlurDataTest, BlurSizeGrowsPerIterationAndDownSamplingDividesIntegrally) {
    // The size at iteration i is the second value times (fourth value * i + 1), so 1 * (1 * 1 + 1)
    // = 2 for the first iteration.
    BlurData data{3, 1, 2, 1};
    EXPECT_FLOAT_EQ(data.BlurSizeAt(1), 2);
    EXPECT_FLOAT_EQ(data.BlurSizeAt(2), 3);
    EXPECT_FLOAT_EQ(data.BlurSizeAt(3), 4);
    BlurData wide{2, 1.5f, 4, 0.5f};
    EXPECT_FLOAT_EQ(wide.BlurSizeAt(2), 1.5f * (0.5f * 2 + 1));
    // 1081 / 2 is 540.5; the half pixel is dropped because a texture size must be whole.
    EXPECT_EQ(data.Reduced(1081), 540);
    // A divisor of 0 gives size 0 instead of dividing by it; the texture blur test expects a null
    // result for the same settings.
    BlurData zero{1, 1, 0, 1};
    EXPECT_EQ(zero.Reduced(1920), 0);
}

TEST(ScreenBlurTest, WithoutGpuEveryPendingCopyIsHandedABlankTextureOfItsSize) {
    ScreenBlur::Disable();
    std::vector<std::pair<int, int>> sizes;
    // The callback writes to a local by reference, which works because ServeWithoutGpu runs it
    // before the test returns.
    auto keep = [&](std::shared_ptr<RenderTexture> rt) { sizes.emplace_back(rt->Width(), rt->Height()); };
    ScreenBlur::RequestScreenshot(BlurData{3, 1, 2, 1}, keep);
    ScreenBlur::RequestScreenshot(BlurData{4, 1, 4, 1}, keep);
    EXPECT_EQ(ScreenBlur::PendingCount(), 2);
    EXPECT_EQ(ScreenBlur::ServeWithoutGpu(1920, 1080), 2);
    // Each request is reduced by its own divisor and served in the order made: 1920x1080 by 2 is
    // 960x540, by 4 is 480x270.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{960, 540}, {480, 270}}));
    EXPECT_EQ(ScreenBlur::PendingCount(), 0);
    // Serving empties the queue, so a second call has nothing to hand out and no callback runs
    // twice.
    EXPECT_EQ(ScreenBlur::ServeWithoutGpu(1920, 1080), 0);
}

class EffectsTest : public ::testing::Test {
protected:
    // Without a context REQUIRE_GL returns from here and the test body is skipped, but TearDown
    // still runs, so it must cope with a null `root`.
    void SetUp() override {
        REQUIRE_GL();
        gl = GlTestContext::Get();
        PostEffects::Get().Reset();
        ScreenBlur::Disable();
        // 192x108 pixels show 1920x1080 UI units, so one pixel is 10 units and the origin is the
        // screen centre.
        root = std::make_unique<UIRoot>(192, 108);
        // Left half red, right half white.
        left = AddQuad(Vec2{-480, 0}, Vec2{960, 1080}, Color{1, 0, 0, 1});
        AddQuad(Vec2{480, 0}, Vec2{960, 1080}, Color{1, 1, 1, 1});
    }
    void TearDown() override {
        PostEffects::Get().Reset();
        ScreenBlur::Disable();
        root.reset();
    }
    Graphic* AddQuad(Vec2 pos, Vec2 size, Color color) {
        Node* n = root->Layer(UILayer::Common)->CreateChild("q");
        n->Transform().SetAnchoredPosition(pos);
        n->Transform().SetSizeDelta(size);
        auto* g = n->AddComponent<Graphic>();
        g->color = color;
        return g;
    }
    // Reads the last drawn frame, so Draw must have run first; changes to the scene don't show
    // until the next Draw.
    Color At(float x, float y) { return PixelAtUI(*frame, *root, x, y); }
    void Draw() { frame = gl->DrawAndRead(*root); }

    GlTestContext* gl = nullptr;
    std::unique_ptr<UIRoot> root;
    Graphic* left = nullptr;
    std::shared_ptr<Texture> frame;
};

// Same weights the grey material and the grey-scale pass are expected to use: pure red gives
// 0.299, white gives 1.
float Luma(Color c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

TEST_F(EffectsTest, GreyMaterialBlendsTowardsLuminanceByItsFactor) {
    const float red = Luma(Color{1, 0, 0, 1});
    left->material = Material::CreateGray(1.0f);
    Draw();
    const Color full = At(-480, 0);
    EXPECT_NEAR(full.r, red, 0.02f);
    EXPECT_NEAR(full.g, red, 0.02f);
    left->material = Material::CreateGray(0.7f);
    Draw();
    const Color part = At(-480, 0);
    // The factor mixes the original colour with its luminance: red becomes 0.3 * 1 + 0.7 * 0.299 =
    // 0.509, and green, 0 before, becomes 0.209.
    EXPECT_NEAR(part.r, 0.3f * 1 + 0.7f * red, 0.02f);
    EXPECT_NEAR(part.g, 0.7f * red, 0.02f);
    EXPECT_NEAR(At(480, 0).r, 1.0f, 0.02f);  // the other quad keeps the default material
}

TEST_F(EffectsTest, BlendModesCombineWithWhatIsBelow) {
    struct Case {
        BlendMode mode;
        Color quad;
        Color onRed;    // expected over the red half
        Color onWhite;  // expected over the white half
    };
    // Alpha weighs the quad by its own alpha: half blue over red is (0.5, 0, 0.5). Premultiplied
    // expects that weighting already in the colour, so {0, 0, 0.5, 0.5} gives the same result.
    // Additive over white stays at 1 because the target clamps.
    const Case cases[] = {
        {BlendMode::Alpha, {0, 0, 1, 0.5f}, {0.5f, 0, 0.5f, 1}, {0.5f, 0.5f, 1, 1}},
        {BlendMode::Additive, {0, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, {1, 1, 1, 1}},
        {BlendMode::Multiply, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}},
        {BlendMode::Premultiplied, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 1}, {0.5f, 0.5f, 1, 1}},
    };
    // Spans both halves, from y -100 to 100, so one draw tests each mode over red and over white
    // at y 0.
    Graphic* top = AddQuad(Vec2{0, 0}, Vec2{1920, 200}, Color{1, 1, 1, 1});
    for (const Case& c : cases) {
        auto m = Material::Create("UI/Default");
        m->blend = c.mode;
        top->material = m;
        top->color = c.quad;
        Draw();
        const Color r = At(-480, 0), w = At(480, 0);
        EXPECT_NEAR(r.r, c.onRed.r, 0.02f) << static_cast<int>(c.mode);
        EXPECT_NEAR(r.g, c.onRed.g, 0.02f) << static_cast<int>(c.mode);
        EXPECT_NEAR(r.b, c.onRed.b, 0.02f) << static_cast<int>(c.mode);
        EXPECT_NEAR(w.r, c.onWhite.r, 0.02f) << static_cast<int>(c.mode);
        EXPECT_NEAR(w.g, c.onWhite.g, 0.02f) << static_cast<int>(c.mode);
        EXPECT_NEAR(w.b, c.onWhite.b, 0.02f) << static_cast<int>(c.mode);
    }
}

TEST_F(EffectsTest, GrayScaleFollowsFadeAndOffLeavesTheFrame) {
    Draw();
    EXPECT_NEAR(At(-480, 0).g, 0, 0.02f);
    // Must be a reference: a copy would leave the shared settings that the renderer reads
    // unchanged.
    auto& gray = PostEffects::Get().grayScale;
    gray.enabled = true;
    gray.Fade = 1;
    Draw();
    EXPECT_NEAR(At(-480, 0).r, 0.299f, 0.02f);
    EXPECT_NEAR(At(-480, 0).g, 0.299f, 0.02f);
    gray.Fade = 0;
    Draw();
    EXPECT_NEAR(At(-480, 0).r, 1, 0.02f);
    EXPECT_NEAR(At(-480, 0).g, 0, 0.02f);
    // `enabled` alone decides whether the pass runs; with Fade at 0 it still costs one pass,
    // although the picture is unchanged.
    EXPECT_EQ(gl->Renderer().Stats().effectPasses, 1);
}

TEST_F(EffectsTest, EachPostEffectChangesTheImageAndChainsInOnePassEach) {
    // Red and white have only channel values 0 and 1, which two posterize levels could leave as
    // they are; this quad adds values in between.
    AddQuad(Vec2{0, 300}, Vec2{600, 200}, Color{0.3f, 0.6f, 0.45f, 1});
    Draw();
    // Draw puts a new texture in `frame`, so this pointer keeps the unprocessed picture for
    // comparison.
    const std::shared_ptr<Texture> plain = frame;
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything and get the
        // settings as an argument.
        void (*enable)(PostEffects&);
    };
    const Case cases[] = {
        {"posterize",
         [](PostEffects& fx) {
             fx.posterize.enabled = true;
             fx.posterize.levels = 2;
         }},
        {"yuv", [](PostEffects& fx) { fx.colorYuv.enabled = true; }},
        {"drunk",
         [](PostEffects& fx) {
             fx.drunk.enabled = true;
             fx.drunk.amplitude = 0.2f;
         }},
        {"rain", [](PostEffects& fx) { fx.rain.enabled = true; }},
    };
    for (const Case& c : cases) {
        // Turns off the previous row's effect; otherwise the pass count would climb above 1.
        PostEffects::Get().Reset();
        c.enable(PostEffects::Get());
        // A fixed time keeps the picture of a time-dependent effect the same from run to run.
        gl->Renderer().SetEffectTime(1.3f);
        Draw();
        EXPECT_EQ(gl->Renderer().Stats().effectPasses, 1) << c.name;
        // Something on screen differs from the plain frame.
        bool changed = false;
        for (int y = 0; y < frame->Height() && !changed; y += 3)
            for (int x = 0; x < frame->Width() && !changed; x += 3) {
                const Color p = frame->GetPixel(x, y), q = plain->GetPixel(x, y);
                // The three channel differences are summed; 0.05 is about 13 steps of 1/255, well
                // above rounding noise.
                changed = std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.05f;
            }
        EXPECT_TRUE(changed) << c.name;
    }
    PostEffects::Get().Reset();
    PostEffects::Get().grayScale.enabled = true;
    PostEffects::Get().rain.enabled = true;
    PostEffects::Get().posterize.enabled = true;
    Draw();
    EXPECT_EQ(gl->Renderer().Stats().effectPasses, 3);
}

TEST_F(EffectsTest, TextureBlurDownSamplesAndSoftensEdges) {
    auto src = std::make_shared<Texture>(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) src->SetPixel(x, y, x < 32 ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1});
    auto blurred = gl->Renderer().Blur(src, BlurData{3, 1, 2, 1});
    ASSERT_NE(blurred, nullptr);
    EXPECT_EQ(blurred->Width(), 32);
    EXPECT_EQ(blurred->Height(), 16);
    auto pixels = gl->Renderer().ReadPixels(*blurred);
    // The source edge at x 32 lands between columns 15 and 16 of the 32 wide result. Column 15
    // would be black without blur, so a middle value proves that white has spread into it.
    const float edge = pixels->GetPixel(15, 8).r;
    EXPECT_GT(edge, 0.1f);
    EXPECT_LT(edge, 0.9f);
    EXPECT_LT(pixels->GetPixel(0, 8).r, 0.1f);
    EXPECT_GT(pixels->GetPixel(31, 8).r, 0.9f);
    EXPECT_EQ(gl->Renderer().Blur(src, BlurData{1, 1, 0, 1}), nullptr);
}

TEST_F(EffectsTest, ScreenshotBlurDeliversOneBlurredCopyAndShowsTheSharpFrame) {
    int calls = 0;
    std::shared_ptr<RenderTexture> copy;
    ScreenBlur::RequestScreenshot(BlurData{3, 1, 2, 1}, [&](std::shared_ptr<RenderTexture> rt) {
        ++calls;
        copy = std::move(rt);
    });
    Draw();
    ASSERT_EQ(calls, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Width(), 96);
    EXPECT_EQ(copy->Height(), 54);
    // The frame itself stays sharp at the red/white border.
    EXPECT_NEAR(At(-15, 0).g, 0, 0.02f);
    EXPECT_NEAR(At(15, 0).g, 1, 0.02f);
    auto pixels = gl->Renderer().ReadPixels(*copy);
    // Column 47 is the last one of the red half in the 96 wide copy. Green is tested because red
    // is 1 on both sides of the border.
    const float border = pixels->GetPixel(47, 27).g;
    EXPECT_GT(border, 0.1f);
    EXPECT_LT(border, 0.9f);
    Draw();
    EXPECT_EQ(calls, 1);  // one request, one copy
}

TEST_F(EffectsTest, BlurredCopyShownOnAQuadIsUpright) {
    // Top of the screen blue over the red/white halves.
    AddQuad(Vec2{0, 400}, Vec2{1920, 280}, Color{0, 0, 1, 1});
    std::shared_ptr<RenderTexture> copy;
    ScreenBlur::RequestScreenshot(BlurData{1, 1, 2, 1},
                                  [&](std::shared_ptr<RenderTexture> rt) { copy = rt; });
    Draw();
    ASSERT_NE(copy, nullptr);
    // A second root of the same size shows the copy over its whole screen, so UI points mean the
    // same place in both pictures.
    UIRoot shown(192, 108);
    Node* n = shown.Layer(UILayer::Common)->CreateChild("backdrop");
    n->Transform().SetSizeDelta(Vec2{1920, 1080});
    n->AddComponent<Graphic>()->texture = copy;
    auto out = gl->DrawAndRead(shown);
    // y 480 lies in the blue band, which spans 260 to 540, and y -480 lies below it on red; a copy
    // drawn upside down would swap the two results.
    const Color top = PixelAtUI(*out, shown, -480, 480), bottom = PixelAtUI(*out, shown, -480, -480);
    EXPECT_GT(top.b, 0.8f);
    EXPECT_LT(top.r, 0.2f);
    EXPECT_GT(bottom.r, 0.8f);
    EXPECT_LT(bottom.b, 0.2f);
    // Left stays left.
    EXPECT_LT(PixelAtUI(*out, shown, -480, -300).g, 0.2f);
    EXPECT_GT(PixelAtUI(*out, shown, 480, -300).g, 0.8f);
}

TEST_F(EffectsTest, ContinuousBlurShowsTheBlurredFrameUntilDisabled) {
    ScreenBlur::EnableContinuous(BlurData{2, 1, 4, 1});
    Draw();
    // In a sharp frame green here would be 0 or 1, as the point lies on the red/white border.
    const float border = At(0, 0).g;
    EXPECT_GT(border, 0.05f);
    EXPECT_LT(border, 0.95f);
    ScreenBlur::Disable();
    Draw();
    EXPECT_NEAR(At(-15, 0).g, 0, 0.02f);
}

}  // namespace
