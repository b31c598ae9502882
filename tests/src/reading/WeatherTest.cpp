// The weather layer's parts: the overlays' particles (counts, parallax, determinism, one
// batch), the lightning loop, and the camera filters the weather kinds switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/core/Random.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/gfx/WeatherOverlay.h"
#include "engine/gfx/effects/PostEffects.h"
#include "engine/scene/Node.h"
#include "src/reading/CameraEffectManager.h"
#include "src/reading/Lightning.h"
#include "tests/src/reading/ReadingTestScene.h"

namespace {

using namespace Qel;
using Eng::WeatherOverlay;

// Checks the weather by reading what would be drawn or filtered, without rendering it. Overlays
// are created under the reading panel, moved by calling Advance with a chosen time, and judged by
// the vertices of GetMesh. Lightning drives the intensity of such an overlay, while
// CameraEffectManager turns the shared PostEffects settings on and off. The random stream, the
// tweens and those settings are global, so a test seeds before it creates an overlay, and TearDown
// puts the effects back.
class WeatherTest : public QelTest::ReadingTestScene {
protected:
    // Every call adds another child stretched over the whole panel. Seed the random stream before
    // calling when the particles must repeat.
    WeatherOverlay* Overlay(WeatherOverlay::Kind kind) {
        Eng::Node* n = ReadPanel()->CreateChild("overlay");
        n->Transform().SetAnchors({0, 0}, {1, 1});
        n->Transform().SetSizeDelta({0, 0});
        auto* o = n->AddComponent<WeatherOverlay>();
        o->SetKind(kind);
        return o;
    }
    void TearDown() override {
        // The argument names the kind to leave alone. Closing may start a fade, as the grayscale
        // does, so the tweens are killed next, and Reset comes after both so that no fade writes
        // to the settings again.
        CameraEffectManager::Instance().CloseAllEffect(static_cast<int>(eWeatherType::TYPE_NULL));
        Eng::TweenManager::KillAll();
        Eng::PostEffects::Get().Reset();
        ReadingTestScene::TearDown();
    }
};

TEST_F(WeatherTest, RainIsSeveralHundredSlantedStreaksInTwoParallaxLayersInOneBatch) {
    // A fixed seed gives the averages below the same values on every run.
    Eng::Random::Seed(5);
    WeatherOverlay* rain = Overlay(WeatherOverlay::Kind::Rain);
    ASSERT_EQ(rain->ParticleCount(), WeatherOverlay::RAIN_FAR + WeatherOverlay::RAIN_NEAR);
    const Eng::MeshData& mesh = rain->GetMesh();
    // One graphic, one quad per streak plus the darker sky behind.
    ASSERT_EQ(mesh.QuadCount(), rain->ParticleCount() + 1);
    float farFall = 0, nearFall = 0;
    int slanted = 0;
    // Quad 0 is the sky, quads 1 to RAIN_FAR are the far streaks and the rest the near ones.
    for (int q = 1; q < mesh.QuadCount(); ++q) {
        const Eng::UIVertex* v = &mesh.vertices[static_cast<size_t>(q) * 4];
        const float dx = v[2].pos.x - v[1].pos.x, dy = v[2].pos.y - v[1].pos.y;  // tail to head
        // With y pointing up, a falling streak has a negative dy. The last condition keeps it
        // steeper than 45 degrees: dx = -3 with dy = -20 passes, dx = -20 with dy = -3 does not.
        if (dy < 0 && dx < 0 && -dx < -dy) ++slanted;
        (q <= WeatherOverlay::RAIN_FAR ? farFall : nearFall) += -dy;
        EXPECT_EQ(v[0].color.a, 0) << "the tail fades out";
        EXPECT_GT(v[2].color.a, 0);
    }
    EXPECT_EQ(slanted, rain->ParticleCount()) << "every streak falls down and a little to the left";
    // The lengths are averaged per layer, so the layers' different counts don't matter.
    EXPECT_GT(nearFall / WeatherOverlay::RAIN_NEAR, 1.8f * farFall / WeatherOverlay::RAIN_FAR)
        << "near streaks are longer than far ones";
}

TEST_F(WeatherTest, TheSameSeedDrawsTheSameWeather) {
    ReadPanel();  // its own overlays draw from the stream when they are made
    auto positions = [this](WeatherOverlay::Kind kind) {
        Eng::Random::Seed(11);
        WeatherOverlay* o = Overlay(kind);
        o->Advance(0.5f);
        std::vector<float> out;
        // Folds both coordinates into one number, so a shift in x or in y changes the list.
        for (const Eng::UIVertex& v : o->GetMesh().vertices) out.push_back(v.pos.x + 3 * v.pos.y);
        return out;
    };
    for (auto kind : {WeatherOverlay::Kind::Rain, WeatherOverlay::Kind::Snow}) {
        // Two separate overlays, each created and advanced after the same seeding, must agree
        // exactly and not just nearly.
        const auto a = positions(kind), b = positions(kind);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b);
    }
}

TEST_F(WeatherTest, SnowFlakesOfThreeSizesDriftDownAndComeBackAtTheTop) {
    Eng::Random::Seed(3);
    WeatherOverlay* snow = Overlay(WeatherOverlay::Kind::Snow);
    const int n = snow->ParticleCount();
    ASSERT_EQ(n, WeatherOverlay::SNOW_FAR + WeatherOverlay::SNOW_MID + WeatherOverlay::SNOW_NEAR);
    // Taken by value: Advance changes the mesh, and a reference would show the new positions on
    // both sides of the comparison.
    const Eng::MeshData before = snow->GetMesh();
    float smallest = 1e9f, largest = 0;
    for (int q = 0; q < before.QuadCount(); ++q) {
        const float w = before.vertices[q * 4 + 1].pos.x - before.vertices[q * 4].pos.x;
        smallest = std::min(smallest, w), largest = std::max(largest, w);
    }
    EXPECT_GT(largest, 2.5f * smallest);
    snow->Advance(1.0f);
    const Eng::MeshData after = snow->GetMesh();
    int fell = 0;
    for (int q = 0; q < n; ++q) fell += after.vertices[q * 4].pos.y < before.vertices[q * 4].pos.y ? 1 : 0;
    // A flake that leaves at the bottom during this second reappears higher up, so a tenth of them
    // may fail to have fallen.
    EXPECT_GT(fell, n * 9 / 10);
    // Long enough for every flake to leave at the bottom: they are all still on screen.
    for (int i = 0; i < 60; ++i) snow->Advance(1.0f);
    const Eng::Rect r = snow->node()->Transform().GetRect();
    // A flake may be up to 40 units below the edge before it is brought back to the top.
    for (const Eng::UIVertex& v : snow->GetMesh().vertices) EXPECT_GT(v.pos.y, r.yMin() - 40);
}

TEST_F(WeatherTest, FogIsLayeredNoiseSlidingSlowly) {
    WeatherOverlay* fog = Overlay(WeatherOverlay::Kind::FogLarge);
    ASSERT_NE(fog->MainTexture(), nullptr);
    const Eng::MeshData before = fog->GetMesh();
    ASSERT_EQ(before.QuadCount(), WeatherOverlay::FOG_LAYERS);
    fog->Advance(2.0f);
    const Eng::MeshData after = fog->GetMesh();
    for (int l = 0; l < WeatherOverlay::FOG_LAYERS; ++l) {
        // The layers move by shifting their texture coordinates. The sign is free, but in two
        // seconds the shift must stay under a tenth of the texture.
        const float du = after.vertices[l * 4].uv.x - before.vertices[l * 4].uv.x;
        EXPECT_NE(du, 0) << "layer " << l << " moves";
        EXPECT_LT(std::abs(du), 0.1f) << "slowly";
        EXPECT_LT(before.vertices[l * 4].color.a, 1) << "translucent";
    }
}

TEST_F(WeatherTest, LightningFlashesTowards04ThenDiesAwayAndStartsAgain) {
    WeatherOverlay* light = Overlay(WeatherOverlay::Kind::Light);
    auto* bolt = light->node()->AddComponent<Lightning>();
    bolt->TargetLight = Eng::Ref<WeatherOverlay>(light);
    // Equal limits take the chance out of the waiting time, so the five seconds below have room
    // for at least two flashes.
    bolt->MinWaitTime = bolt->MaxWaitTime = 1.0f;
    Step(1);  // Start
    EXPECT_TRUE(light->GetMesh().vertices.empty()) << "dark while waiting";
    float peak = 0;
    int flashes = 0;
    bool wasLit = false;
    for (int i = 0; i < 60 * 5; ++i) {
        bolt->Advance(1.0f / 60);
        peak = std::max(peak, light->Intensity());
        const bool lit = light->Intensity() > 0;
        // Counts changes from dark to lit, not lit frames, so a flash lasting many frames counts
        // once.
        if (lit && !wasLit) ++flashes;
        wasLit = lit;
    }
    EXPECT_GE(peak, Lightning::PEAK_REACHED);
    // The light turns back once it has reached PEAK_REACHED, so PEAK itself is never seen in this
    // run.
    EXPECT_LT(peak, Lightning::PEAK);
    EXPECT_GE(flashes, 2) << "the loop starts again";
    // The light's brightness is its intensity.
    light->SetIntensity(0.35f);
    // Any intensity above zero draws one quad; at zero the mesh is empty, as checked while
    // waiting.
    ASSERT_EQ(light->GetMesh().QuadCount(), 1);
    EXPECT_NEAR(light->GetMesh().vertices[0].color.a, 0.35f, 1e-5);
    // Without a light nothing runs.
    auto* idle = ReadPanel()->CreateChild("idle")->AddComponent<Lightning>();
    Step(1);
    idle->Advance(5);
    // Five seconds would be enough to leave the first phase if TargetLight were set.
    EXPECT_EQ(idle->Phase(), 0);
}

TEST_F(WeatherTest, WeatherKindsSwitchTheirCameraFilters) {
    auto& cam = CameraEffectManager::Instance();
    auto& fx = Eng::PostEffects::Get();
    struct Case {
        eWeatherType weather;
        // Called again after each switch, so it reads the current setting and not a copy from when
        // the table was built.
        std::function<bool()> on;  // the kind's filter runs
    } cases[] = {
        {eWeatherType::TYPE_DRUNK, [&] { return fx.drunk.enabled; }},
        {eWeatherType::TYPE_GREEN, [&] { return fx.posterize.enabled; }},
        {eWeatherType::TYPE_RED_ORANGE, [&] { return fx.colorYuv.enabled; }},
        {eWeatherType::TYPE_RAINSTORM_NORMAL, [&] { return fx.rain.enabled; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.weather));
        cam.OpenEffect(c.weather);
        EXPECT_TRUE(c.on());
        cam.CloseEffect(c.weather);
        EXPECT_FALSE(c.on());
    }
    cam.OpenEffect(eWeatherType::TYPE_RAINSTORM_NORMAL);
    EXPECT_FLOAT_EQ(fx.rain.Speed, 0.268f);
    // Both rainstorm kinds use the same rain filter, and its speed is set only when the filter
    // turns on. To change from 0.268 to 0.02 the filter has to be closed first, which closing the
    // slow kind does even though the normal one opened it.
    cam.OpenEffect(eWeatherType::TYPE_RAINSTORM_SLOW);
    EXPECT_FLOAT_EQ(fx.rain.Speed, 0.268f) << "a rain already on keeps its speed";
    cam.CloseEffect(eWeatherType::TYPE_RAINSTORM_SLOW);
    cam.OpenEffect(eWeatherType::TYPE_RAINSTORM_SLOW);
    EXPECT_FLOAT_EQ(fx.rain.Speed, 0.02f);
    for (auto none : {eWeatherType::TYPE_SUNSHINE, eWeatherType::TYPE_START_NIGHT, eWeatherType::TYPE_RAIN}) {
        cam.OpenEffect(none);
        // The rain filter is left out of this check because the slow rainstorm above is still on.
        EXPECT_FALSE(fx.grayScale.enabled || fx.drunk.enabled || fx.posterize.enabled || fx.colorYuv.enabled);
    }
    // The grayscale fades in over 0.5 s and out again, disabled at the end.
    cam.OpenEffect(eWeatherType::TYPE_GRAY);
    // The filter is enabled at once with no visible effect; the tween then raises Fade.
    EXPECT_TRUE(fx.grayScale.enabled);
    EXPECT_FLOAT_EQ(fx.grayScale.Fade, 0);
    RunFor(0.6f);
    EXPECT_FLOAT_EQ(fx.grayScale.Fade, 1);
    cam.OpenEffect(eWeatherType::TYPE_DRUNK);
    // TYPE_GRAY_FOG is excluded, and the grayscale opened through TYPE_GRAY stays, so the two
    // kinds share that filter. The drunk filter and the rain still running from above are closed.
    cam.CloseAllEffect(static_cast<int>(eWeatherType::TYPE_GRAY_FOG));
    EXPECT_FALSE(fx.drunk.enabled);
    EXPECT_FALSE(fx.rain.enabled);
    EXPECT_FLOAT_EQ(fx.grayScale.Fade, 1) << "the excluded kind's filter stays";
    cam.CloseEffect(eWeatherType::TYPE_GRAY);
    // 0.3 s into the 0.5 s fade-out the filter must still be on, or the picture would jump back to
    // colour. The next 0.3 s pass the end, and only then is it disabled.
    RunFor(0.3f);
    EXPECT_TRUE(fx.grayScale.enabled);
    EXPECT_GT(fx.grayScale.Fade, 0);
    RunFor(0.3f);
    EXPECT_FALSE(fx.grayScale.enabled);
}

}  // namespace
