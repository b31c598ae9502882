// The reading screen's effects drawn by the real renderer off screen (SDL backend,
// offscreen driver): for every transition, add-on, white or black screen, weather overlay
// and camera filter, a pixel of the frame that the effect must change, against the same
// frame without it. The background is a faintly striped colour (a refracting filter has
// something to bend), so every change is the effect's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/SdlBackend.h"
#include "engine/core/Random.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/WeatherOverlay.h"
#include "engine/gfx/effects/PostEffects.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/RawImage.h"
#include "src/reading/CameraEffectManager.h"
#include "src/reading/PaneReadEffect.h"
#include "src/reading/PaneReadEffectAddon.h"
#include "src/reading/PanelReadBackEffect.h"
#include "src/reading/PanelWBEffect.h"
#include "tests/src/reading/ReadingTestScene.h"
#include "tests/src/ui/OffscreenScene.h"

namespace {

using namespace Qel;

// Draws the reading panel through the real backend and compares captured pixels with a frame taken
// before any effect started. The main test walks a table: each case starts one effect on the
// shared panel, lets game time run, captures a frame, checks it, then clears the effect and proves
// that the plain frame is back. Since the cases share one scene and one base frame, that clean-up
// is part of the check. The second test measures the lightning light as a mean over a block of
// pixels.
constexpr int W = 640, H = 360;  // window pixels
const Eng::Color BACK{0.2f, 0.5f, 0.8f, 1};

float Luma(Eng::Color c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
// The sum over three channels, so it runs from 0 to 3 and not to 1; alpha is left out. A change of
// 0.06 in every channel counts as 0.18.
float Diff(Eng::Color a, Eng::Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

class ReadingEffectsRenderTest : public QelTest::OffscreenScene<QelTest::ReadingTestScene> {
protected:
    // The window comes first because nothing else is worth setting up without one. A skip returns
    // from here at once, and gtest still calls TearDown afterwards.
    void SetUp() override {
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        ReadingTestScene::SetUp();
        std::filesystem::create_directories(mAssets / "Read");
        // Without copy options this throws when the target exists, so mAssets must not hold the
        // picture yet. The eye mask case needs it in place before its effect starts.
        std::filesystem::copy_file(std::filesystem::path(QEL_SOURCE_DIR) / "assets" / "Read" / "wink_pic.png",
                                   mAssets / "Read" / "wink_pic.png");
        Eng::Node* frame = ReadPanel();
        ASSERT_NE(frame, nullptr);
        // A plain background, nothing over the middle of the screen.
        auto* back = frame->Find<Eng::RawImage>("mIvBack");
        ASSERT_NE(back, nullptr);
        auto stripes = std::make_shared<Eng::Texture>(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Cells of 4 by 4 texels alternate in brightness: x = 5, y = 0 gives 1 + 0, odd,
                // so 0.06 is added and the texel is 0.26, 0.56, 0.86. All channels stay inside
                // 0..1, so nothing is clipped.
                const float d = ((x / 4 + y / 4) % 2) ? 0.06f : -0.06f;
                stripes->SetPixel(x, y, Eng::Color{BACK.r + d, BACK.g + d, BACK.b + d, 1});
            }
        back->texture = stripes;
        back->SetColor(Eng::Color{1, 1, 1, 1});
        for (const char* hidden : {"mIvFront", "PanelCont", "PanelTopControl", "PanelReadSetting"})
            if (Eng::Node* n = frame->Find(hidden)) n->SetActive(false);
        Step(1);
    }
    void TearDown() override {
        // After a skipped SetUp there may be no app, and then there is nothing of the scene to
        // clear.
        if (app) {
            // Filters, tweens and post effects are reached through static accessors, not through
            // the panel, so what a test leaves running would carry over into the next one. They
            // are cleared before the scene goes.
            CameraEffectManager::Instance().CloseAllEffect(static_cast<int>(eWeatherType::TYPE_NULL));
            Eng::TweenManager::KillAll();
            Eng::PostEffects::Get().Reset();
        }
        OffscreenScene::TearDown();
    }
    std::shared_ptr<Eng::Texture> Frame() { return backend->Capture(app->Root()); }
    // Gives the component on the named node, adding it only when it is missing. The six transition
    // cases all ask for PaneReadEffect on the same node and so share one component. A missing node
    // gives null.
    template <class T>
    T* Part(const char* view) {
        Eng::Node* n = ReadPanel()->Find(view);
        return n ? (n->GetComponent<T>() ? n->GetComponent<T>() : n->AddComponent<T>()) : nullptr;
    }
};

TEST_F(ReadingEffectsRenderTest, EveryEffectChangesThePixelsItCovers) {
    // Taken before any effect starts; every later comparison in this test reads this frame.
    auto base = Frame();
    ASSERT_NE(base, nullptr);
    const Eng::Color plain = base->GetPixel(W / 2, H / 3);
    // A texel is at most 0.06 per channel away from BACK, which makes a Diff of 0.18. The limit of
    // 0.25 leaves a little for rounding and still fails if something else covers the sample point.
    ASSERT_LT(Diff(plain, BACK), 0.25f) << "the background shows";
    auto same = [&base](const Eng::Texture& f, int x, int y) {
        return Diff(f.GetPixel(x, y), base->GetPixel(x, y)) < 0.1f;
    };

    // The helpers from here on only build the start function; the effect begins when the loop
    // calls it. The arguments are captured by value because the outer call has returned by then.
    auto transition = [this](eOverType type, eOverTo to) {
        return [this, type, to] {
            MsgUIEffect m;
            m.Type = type;
            m.TypeTo = to;
            Part<PaneReadEffect>(PaneReadEffect::View)->ShowEffect(m);
        };
    };
    auto addon = [this](eAddonType type) {
        return [this, type] {
            MsgUIEffect m;
            m.AddOnType = type;
            // The film bars are a component of their own on another view, although they are asked
            // for by the same message field as the other add-ons.
            if (type == eAddonType::TypeMovie)
                Part<PanelReadBackEffect>(PanelReadBackEffect::View)->ShowEffect(m);
            else
                Part<PaneReadEffectAddon>(PaneReadEffectAddon::View)->ShowEffect(m);
        };
    };
    // The weather overlays need no message: making the node active starts them, and the loop's
    // clean-up makes it inactive again.
    auto overlay = [this](const char* view) {
        return [this, view] { ReadPanel()->Find(view)->SetActive(true); };
    };
    auto filter = [](eWeatherType w) { return [w] { CameraEffectManager::Instance().OpenEffect(w); }; };
    auto screen = [this](const char* bg) {
        return [this, bg] {
            // The smallest record that asks for a screen: PanelWBEffect takes the colour from the
            // background name, so "white" or "black" stands where a picture file would.
            auto item = std::make_shared<JConInfo>();
            item->bginfo = std::make_shared<JBginfo>();
            item->bginfo->bgfile = bg;
            Part<PanelWBEffect>(PanelWBEffect::Name)->ShowEffect(item);
        };
    };
    // How many of a grid of pixels differ from the plain frame by more than 0.08.
    auto changed = [&base](const Eng::Texture& f) {
        int n = 0;
        // Samples the centres of 8 by 8 blocks: 80 columns by 45 rows, 3600 in all. The limits
        // below are counts out of that, so 200 is about 6 percent of the screen and 1000 about 28
        // percent.
        for (int y = 4; y < H; y += 8)
            for (int x = 4; x < W; x += 8) n += Diff(f.GetPixel(x, y), base->GetPixel(x, y)) > 0.08f ? 1 : 0;
        return n;
    };
    // The checks capture the locals above by reference, which holds because the table is used only
    // inside this test.
    struct Case {
        const char* what;
        std::function<void()> start;
        float at;                                          // seconds after the start
        std::function<bool(const Eng::Texture&)> changes;  // the pixel (or pixels) it must change
    } cases[] = {
        {"black slow darkens halfway", transition(eOverType::TYPE_BLACK_SLOW, eOverTo::None), 0.75f,
         [&](const Eng::Texture& f) {
             // 0.75 s is half of the 1.5 s that the slow kind takes to cover the screen. The lower
             // bound of 0.05 matters as much as the upper one: a screen that went black at once
             // would fail.
             const float l = Luma(f.GetPixel(W / 2, H / 3));
             return l < Luma(plain) - 0.12f && l > 0.05f;
         }},
        {"white slow lightens halfway", transition(eOverType::TYPE_WHITE_SLOW, eOverTo::None), 0.75f,
         [&](const Eng::Texture& f) { return Luma(f.GetPixel(W / 2, H / 3)) > Luma(plain) + 0.12f; }},
        {"white fast is white at once", transition(eOverType::TYPE_WHITE_FAST, eOverTo::None), 0.1f,
         [&](const Eng::Texture& f) { return Luma(f.GetPixel(W / 2, H / 3)) > 0.95f; }},
        {"black push from the right covers the right side first",
         transition(eOverType::TYPE_BLACK_PUSH, eOverTo::Right), 0.3f,
         [&](const Eng::Texture& f) {
             // At 0.3 of 1.5 s a steady slide has covered a fifth of the width, 128 of 640 pixels.
             // The sample at x = 620 is then under the black and the one at x = 20 is still plain.
             return Luma(f.GetPixel(W - 20, H / 3)) < 0.05f && same(f, 20, H / 3);
         }},
        {"black push upwards enters from the top", transition(eOverType::TYPE_BLACK_PUSH, eOverTo::Up), 0.3f,
         [&](const Eng::Texture& f) {
             // Pixel rows count downwards, so y = 10 is at the top edge and H - 60 = 300 is near
             // the bottom.
             return Luma(f.GetPixel(W / 2, 10)) < 0.05f && same(f, W / 2, H - 60);
         }},
        {"the eyelids meet in the middle", transition(eOverType::TypeOpenUP, eOverTo::UpDownMerge), 1.55f,
         [&](const Eng::Texture& f) { return Luma(f.GetPixel(W / 2, H / 2 - 4)) < 0.05f; }},
        {"white flash", addon(eAddonType::TYPE_WHITE_SHAKE), 0.1f,
         [&](const Eng::Texture& f) { return Luma(f.GetPixel(W / 2, H / 3)) > 0.95f; }},
        {"the eye mask darkens the corners, not the middle", addon(eAddonType::TYPE_OPEN_EYE), 0.3f,
         [&](const Eng::Texture& f) {
             // Both ends are needed: a plain black cover would pass the corner check alone. The
             // middle may differ by 0.25, more than same() allows.
             return Luma(f.GetPixel(4, 4)) < 0.1f &&
                    Diff(f.GetPixel(W / 2, H / 2), base->GetPixel(W / 2, H / 2)) < 0.25f;
         }},
        {"film bars cover the top and bottom quarter", addon(eAddonType::TypeMovie), 2.1f,
         [&](const Eng::Texture& f) {
             // Each bar covers a quarter of the height, 90 of 360 pixels, so rows 45 and 315 lie
             // in the middle of the bars. By 2.1 s they have stopped moving.
             return Luma(f.GetPixel(W / 2, H / 8)) < 0.05f && Luma(f.GetPixel(W / 2, H - H / 8)) < 0.05f &&
                    same(f, W / 2, H / 2);
         }},
        {"white screen", screen("white"), 0.1f,
         [&](const Eng::Texture& f) { return Luma(f.GetPixel(W / 2, H / 3)) > 0.95f; }},
        {"black screen", screen("black"), 0.1f,
         [&](const Eng::Texture& f) { return Luma(f.GetPixel(W / 2, H / 3)) < 0.05f; }},
        {"rain streaks", overlay("SkyReadRain"), 1.0f,
         [&](const Eng::Texture& f) { return changed(f) > 200; }},
        {"snow flakes", overlay("SkyReadSnow"), 1.0f,
         [&](const Eng::Texture& f) {
             // Flakes are small, so this samples every second pixel instead of using changed().
             // The light and dark cells of the background differ by only 0.12 in Luma, so they
             // can't reach the 0.3 margin.
             int bright = 0;
             for (int y = 0; y < H; y += 2)
                 for (int x = 0; x < W; x += 2) bright += Luma(f.GetPixel(x, y)) > Luma(plain) + 0.3f ? 1 : 0;
             return bright > 20;
         }},
        {"fog", overlay("SkyFog"), 1.0f, [&](const Eng::Texture& f) { return changed(f) > 500; }},
        {"large fog", overlay("SkyFogLarge"), 1.0f, [&](const Eng::Texture& f) { return changed(f) > 1000; }},
        {"grayscale", filter(eWeatherType::TYPE_GRAY), 0.6f,
         [&](const Eng::Texture& f) {
             // In BACK red and blue lie 0.6 apart, so the channels can meet within 0.05 only if
             // the colour has been taken out.
             const Eng::Color c = f.GetPixel(W / 2, H / 3);
             return std::fabs(c.r - c.b) < 0.05f && std::fabs(c.g - c.b) < 0.05f;
         }},
        {"posterize", filter(eWeatherType::TYPE_GREEN), 0.1f,
         [&](const Eng::Texture& f) { return Diff(f.GetPixel(W / 2, H / 3), plain) > 0.03f; }},
        {"colour shift", filter(eWeatherType::TYPE_RED_ORANGE), 0.1f,
         [&](const Eng::Texture& f) { return Diff(f.GetPixel(W / 2, H / 3), plain) > 0.1f; }},
        {"rain on the lens", filter(eWeatherType::TYPE_RAINSTORM_NORMAL), 1.0f,
         [&](const Eng::Texture& f) { return changed(f) > 50; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeding for each case keeps its random drops and flakes the same whichever cases ran
        // before it.
        Eng::Random::Seed(7);
        c.start();
        RunFor(c.at);
        auto f = Frame();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(c.changes(*f));
        // Back to the plain frame for the next case.
        CameraEffectManager::Instance().CloseAllEffect(static_cast<int>(eWeatherType::TYPE_NULL));
        // Tweens are killed before the nodes are hidden below, so none is left to move or fade a
        // panel during the following cases.
        Eng::TweenManager::KillAll();
        Eng::PostEffects::Get().Reset();
        for (const char* view : {"PanelEffect", "PanelEffectAddon", "PanelBackEffect", "PanelWBEffect",
                                 "SkyReadRain", "SkyReadSnow", "SkyFog", "SkyFogLarge"})
            ReadPanel()->Find(view)->SetActive(false);
        Step(1);
        auto again = Frame();
        // Up to 2 of the 3600 samples may still differ. This is an ASSERT because a leftover
        // effect would spoil the comparisons of all later cases.
        ASSERT_LT(changed(*again), 3) << "the effect did not go away";
    }
}

TEST_F(ReadingEffectsRenderTest, TheLightningLightBrightensTheScreenByItsIntensity) {
    // The mean over a block of the screen: a rain streak that crosses one pixel in one
    // frame only would hide the light there.
    Eng::Random::Seed(7);
    ReadPanel()->Find("SkyReadRain")->SetActive(true);
    auto* light = ReadPanel()->Find<Eng::WeatherOverlay>("SkyLightning");
    ASSERT_NE(light, nullptr);
    auto blockLuma = [&] {
        auto f = Frame();
        float sum = 0;
        int n = 0;
        // 21 rows by 41 columns around the point (320, 120), 861 samples, so a single streak
        // hardly moves the mean.
        for (int y = H / 3 - 40; y <= H / 3 + 40; y += 4)
            for (int x = W / 2 - 80; x <= W / 2 + 80; x += 4, ++n) sum += Luma(f->GetPixel(x, y));
        return sum / n;
    };
    // The rain is already on in the first reading, so the light is the only thing switched between
    // the two.
    Step(1);
    const float before = blockLuma();
    light->SetIntensity(0.35f);
    Step(1);
    const float after = blockLuma();
    // The rise asked for is less than half the intensity, as an already lit background can't gain
    // the full 0.35.
    EXPECT_GT(after, before + 0.15f);
}

}  // namespace
