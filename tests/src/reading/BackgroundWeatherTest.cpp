// Backgrounds and weather as the reading panel shows them on a small story: the effects
// the walk starts (the slow black transition and the film bars over consecutive items),
// pictures loaded through the read-ahead cache, the zoom towards a focus, wide screens,
// the background video's file, and the weather overlays and filters from item to item.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Time.h"
#include "engine/core/tween/TweenManager.h"
#include "engine/gfx/effects/PostEffects.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/CanvasGroup.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/images/RawImage.h"
#include "src/core/GlobalPath.h"
#include "src/reading/CameraEffectManager.h"
#include "src/reading/PaneReadEffect.h"
#include "src/reading/PanelCont.h"
#include "src/reading/PanelReadBackEffect.h"
#include "src/reading/TypewriterText.h"
#include "tests/src/reading/ReadTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;

// Drives a reading panel over small chapters and checks the backgrounds, transitions, film bars
// and weather it shows. A test builds items with Line, Bg and Sky, then either opens them as a
// chapter and taps through it, or opens a one-line chapter and hands items straight to
// HandlerBackScene or HandlerWeather. Time moves in frames, so most expected moments and positions
// are compared with a tolerance. The post effects and the normal background scale are
// process-wide, which is why the fixture restores them after each test.
constexpr int BRANCH_PARENT = 1;  // pchapterid of the test chapters: no title card

class BackgroundWeatherTest : public ReadTestScene {
protected:
    // These two values outlive the scene. Without the reset, a gray filter or a wide-screen scale
    // from one test would show up in the next.
    void TearDown() override {
        ReadTestScene::TearDown();
        Eng::PostEffects::Get().Reset();
        UIReadPanel::BGNormalScale = 1;
    }
    // Replaces the whole background record, so fields other than the file fall back to their
    // defaults; set them after this call.
    static void Bg(JConInfo& item, const std::string& file) {
        item.bginfo = std::make_shared<JBginfo>();
        item.bginfo->bgfile = file;
    }
    static void Sky(JConInfo& item, eWeatherType sky) {
        item.skyinfo = std::make_shared<JSkyinfo>();
        item.skyinfo->skyid = sky;
    }
    // Opens a chapter of one line and waits for it.
    UIReadPanel* OpenOneLine() {
        // The check below is an EXPECT because the ASSERT macros return without a value, which a
        // function returning a pointer cannot do.
        AddChapter(401, {Line(1, "开始")}, BRANCH_PARENT);
        Open(401);
        EXPECT_TRUE(RunUntil([&] { return ShownText() == "开始"; }));
        return Panel();
    }
    // A node that does not exist counts as inactive, so a false result alone does not prove that
    // the node was created.
    static bool Active(Eng::Node* n) { return n && n->ActiveSelf(); }
};

TEST_F(BackgroundWeatherTest, BlackSlowChangesBackgroundAndTextUnderFullBlackAndClearsAt33) {
    WriteDownloadedPng("bg/a.png", 8, 8);
    WriteDownloadedPng("bg/b.png", 8, 8);
    auto first = Line(1, "走廊");
    Bg(*first, "bg/a.png");
    auto second = Line(2, "教室");
    Bg(*second, "bg/b.png");
    second->effect = std::make_shared<JEffect>();
    second->effect->over = eOverType::TYPE_BLACK_SLOW;
    AddChapter(402, {first, second}, BRANCH_PARENT);
    Open(402);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "走廊"; }));
    // Lets the first picture settle, so that the change of mPreBGPath seen later belongs to the
    // second item.
    RunFor(1.0f);
    ASSERT_EQ(Panel()->mPreBGPath, "bg/a.png");
    TapNext();
    const float start = Eng::Time::time();
    auto* fx = Panel()->mPanelEffect;
    ASSERT_NE(fx, nullptr);
    // Stops just short of the change at 1.5 s: the old picture must still be current and the new
    // line not yet shown.
    RunFor(1.4f);
    EXPECT_EQ(Panel()->mPreBGPath, "bg/a.png");
    EXPECT_NE(ShownText(), "教室");
    // Searches from 1.4 s to about 1.7 s; the next check narrows the moment to 1.5 s, give or take
    // 0.05.
    ASSERT_TRUE(RunUntil([&] { return Panel()->mPreBGPath == "bg/b.png"; }, 0.3f));
    EXPECT_NEAR(Eng::Time::time() - start, 1.5f, 0.05f);
    EXPECT_FLOAT_EQ(fx->mIVBack->color.a, 1) << "the change happens under a fully black screen";
    // The effect node switches itself off when the transition ends. That is expected 3.3 s after
    // the tap, about 1.8 s after the picture changed.
    ASSERT_TRUE(RunUntil([&] { return !fx->node()->ActiveSelf(); }, 3.0f));
    EXPECT_NEAR(Eng::Time::time() - start, 3.3f, 0.05f);
    EXPECT_EQ(ShownText(), "教室");
    EXPECT_NE(Panel()->CurrShowBack()->texture, nullptr) << "the new picture arrived from the cache";
}

TEST_F(BackgroundWeatherTest, ThreeFilmItemsKeepTheBarsAndTheFourthSlidesThemOut) {
    Items items;
    for (int i = 1; i <= 4; ++i) {
        auto item = Line(i, "第" + std::to_string(i) + "句");
        // Items 1 to 3 carry the film add-on and item 4 has no effect at all, which is what makes
        // the bars leave.
        if (i < 4) {
            item->effect = std::make_shared<JEffect>();
            item->effect->addon = {eAddonType::TypeMovie};
        }
        items.push_back(item);
    }
    AddChapter(403, items, BRANCH_PARENT);
    Open(403);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "第1句"; }));
    auto* bars = Panel()->mPanelBackEffect;
    ASSERT_NE(bars, nullptr);
    const float H = bars->node()->Transform().Size().y;
    // Gives the bars time to finish sliding in. They rest at three quarters of the panel's height,
    // so a height of 1080 would put mIVBack at 810.
    RunFor(2.1f);
    EXPECT_NEAR(bars->mIVBack->node()->Transform().AnchoredPosition().y, 0.75f * H, 1e-3);
    for (const char* line : {"第2句", "第3句"}) {
        ASSERT_TRUE(TapUntilShown(line));
        EXPECT_TRUE(bars->node()->ActiveSelf());
        EXPECT_EQ(bars->mCurrMoiveType, 1);
        // Checked as soon as the line is shown, with no settling time: a bar sliding in afresh
        // would still be away from its resting place.
        EXPECT_NEAR(bars->mIVBack->node()->Transform().AnchoredPosition().y, 0.75f * H, 1e-3)
            << "the bars do not slide in again";
    }
    ASSERT_TRUE(TapUntilShown("第4句"));
    // The type falls to 0 while the bars are still leaving; the node is inactive only after the
    // slide, hence the wait before the last check.
    EXPECT_EQ(bars->mCurrMoiveType, 0);
    RunFor(1.1f);
    EXPECT_FALSE(bars->node()->ActiveSelf());
}

TEST_F(BackgroundWeatherTest, ALineUnderFilmBarsAfterATransitionIsTypedOnce) {
    // The bars let the line go as they slide in; the black transition lets it go again
    // when it clears. The line types once, and a line already typed stays typed.
    auto first = Line(1, "走廊");
    auto second = Line(2, "钟楼顶上的风大得站不稳");
    second->effect = std::make_shared<JEffect>();
    second->effect->over = eOverType::TYPE_BLACK_SLOW;
    second->effect->addon = {eAddonType::TypeMovie};
    AddChapter(405, {first, second}, BRANCH_PARENT);
    Open(405);
    // Waits for the end of typing as well as for the text, so that the starts counted below belong
    // to the second line alone.
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "走廊" && !Panel()->IsTyping(); }));
    TapNext();
    int starts = 0;
    bool typing = false;
    float head = 0;
    int headBack = 0;
    const float start = Eng::Time::time();
    // Steps one frame at a time so that no short restart is missed. Four seconds outlast the slow
    // black transition, which clears after about 3.3 s.
    while (Eng::Time::time() - start < 4.0f) {
        app->Step(1);
        const bool now = Panel()->IsTyping();
        // Counts the change from not typing to typing, not the frames spent typing: off, on, on,
        // off gives 1.
        if (now && !typing) ++starts;
        typing = now;
        // The reveal position is compared only while the second line is shown, as the first line's
        // position would say nothing about it.
        if (ShownText() != "钟楼顶上的风大得站不稳") continue;
        const float h = Panel()->mPanelCont->mTvCont->HeadCharSmoothIndex();
        // The position may stand still or grow. Going 0, 2, 5 counts nothing, while a fall from 5
        // to 0 counts one step back.
        if (h < head) ++headBack;
        head = h;
    }
    EXPECT_EQ(ShownText(), "钟楼顶上的风大得站不稳");
    EXPECT_EQ(starts, 1) << "the line started typing more than once";
    EXPECT_EQ(headBack, 0) << "the reveal went back to the start";
    EXPECT_FALSE(Panel()->IsTyping());
    EXPECT_EQ(Panel()->mPanelBackEffect->mCurrMoiveType, 1);
}

TEST_F(BackgroundWeatherTest, ThePictureAgainWithShowtypeZeroChangesNothingAndWhiteShowsABlackLayer) {
    WriteDownloadedPng("bg/a.png", 8, 8);
    auto first = Line(1, "开始");
    Bg(*first, "bg/a.png");
    AddChapter(404, {first}, BRANCH_PARENT);
    Open(404);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "开始"; }));
    RunFor(1.0f);
    UIReadPanel* p = Panel();
    auto item = Line(5, "");
    Bg(*item, "bg/a.png");
    // The panel swaps between a shown and a hidden image, so comparing this pointer later tells
    // whether a new background was brought in.
    Eng::RawImage* shown = p->CurrShowBack();
    ASSERT_NE(shown->texture, nullptr);
    p->HandlerBackScene(item);
    RunFor(1.0f);
    EXPECT_EQ(p->CurrShowBack(), shown) << "the same picture is not reloaded";
    EXPECT_TRUE(Active(p->CurrHideBack()->node()) == false);

    auto white = Line(6, "");
    Bg(*white, "white");
    // The name "white" loads no picture: the other image comes forward without a texture, coloured
    // black and fully opaque, and the former one is switched off and loses its texture.
    p->HandlerBackScene(white);
    RunFor(1.0f);
    Eng::RawImage* now = p->CurrShowBack();
    EXPECT_NE(now, shown);
    EXPECT_EQ(now->texture, nullptr);
    EXPECT_FLOAT_EQ(now->color.r, 0);
    EXPECT_FLOAT_EQ(now->color.a, 1) << "a white background is a black picture layer";
    EXPECT_FALSE(shown->node()->ActiveSelf()) << "the old picture is cleared";
    EXPECT_EQ(shown->texture, nullptr);
}

TEST_F(BackgroundWeatherTest, AFocusLeftOrRightOfTheCentreZoomsTowardsPlus100) {
    UIReadPanel* p = OpenOneLine();
    // Both signs expect the same end position of +100, so the side of the focus does not turn the
    // movement round.
    for (float x : {-100.0f, 100.0f}) {
        SCOPED_TRACE(x);
        // The target scale is 2, the starting scale 1 and the duration 0.5 s; running 0.6 s takes
        // it past the end.
        p->ScaleScene(x, 0, 2, 1, 0.5f);
        RunFor(0.6f);
        Eng::Node* n = p->CurrShowBack()->node();
        EXPECT_NEAR(n->Transform().LocalPosition().x, 100, 1e-3);
        EXPECT_NEAR(n->Transform().LocalScale().x, 2, 1e-4);
        EXPECT_TRUE(Logged("缩放完毕"));
    }
    // A zoom below the starting scale zooms back to normal.
    p->ScaleScene(0, 50, 1.2f, 1.5f, 0.2f);
    // The target of 1.2 lies below the start of 1.5, so neither it nor the focus at y 50 is kept:
    // the picture ends at scale 1 and y 0.
    RunFor(0.3f);
    EXPECT_NEAR(p->CurrShowBack()->node()->Transform().LocalScale().x, 1, 1e-4);
    EXPECT_NEAR(p->CurrShowBack()->node()->Transform().LocalPosition().y, 0, 1e-3);
}

TEST_F(BackgroundWeatherTest, AWideScreenScalesEveryBackgroundAndAPanRunsBackAndForth) {
    // The size is set before the panel opens, so opening it already works out the scale: 2520 /
    // 2160 is about 1.167.
    app->Root().SetScreenSize(2520, 1080);  // 21:9
    UIReadPanel* p = OpenOneLine();
    EXPECT_NEAR(UIReadPanel::BGNormalScale, 2520.0f / 2160.0f, 1e-3);
    EXPECT_NEAR(p->PanelBack->Transform().LocalScale().x, UIReadPanel::BGNormalScale, 1e-4);
    // The starting scale of a pan, and the pan itself.
    JBginfo bg;
    bg.showtype = eBGDynamicType::TYPE_MOVE;
    bg.moveto = eMoveDirect::RIGHT;
    bg.initrate = 1.5f;
    bg.time = 1;
    Eng::RawImage* image = p->CurrShowBack();
    // This call also rewrites bg.initrate, which MoveScene then receives. The wide-screen surplus
    // is added: 1.5 + 1.167 - 1 is about 1.667.
    p->SetInitBgData(image, bg);
    const float s = 1.5f + UIReadPanel::BGNormalScale - 1;
    EXPECT_NEAR(bg.initrate, s, 1e-5);
    EXPECT_NEAR(image->node()->Transform().LocalScale().x, s, 1e-5);
    const float w = image->node()->Transform().Size().x;
    // Half of the extra width, here about a quarter of w, with the fraction cut off: 270.7 would
    // become 270. The exact comparison below relies on the same truncation.
    const float dx = static_cast<float>(static_cast<int>((s - UIReadPanel::BGNormalScale) * w * 0.5f));
    EXPECT_EQ(image->node()->Transform().LocalPosition().x, -dx);
    // One leg takes bg.time, 1 s: from -dx to dx in the first second and back to -dx in the
    // second.
    p->MoveScene(bg);
    RunFor(1.0f);
    EXPECT_NEAR(image->node()->Transform().LocalPosition().x, dx, 1e-2);
    RunFor(1.0f);
    EXPECT_NEAR(image->node()->Transform().LocalPosition().x, -dx, 1e-2);
    EXPECT_TRUE(Eng::TweenManager::IsTweening(UIReadPanel::PAN_TWEEN_ID)) << "the pan never ends";
    app->Root().SetScreenSize(1920, 1080);
    // Works the scale out again for the new screen size while the panel stays open.
    p->AutoAdapterBack();
    EXPECT_FLOAT_EQ(UIReadPanel::BGNormalScale, 1) << "16:9 keeps the normal scale";
}

TEST_F(BackgroundWeatherTest, AVideoThatCameWithAnUpdatePlaysFromTheDownloadedFiles) {
    // The same relative path exists under two roots, downloaded data and packed assets. Each file
    // is put in only one of them, so the result shows which root was searched.
    const auto downloaded = mData / "CS" / "FilesCache" / "video" / "rain.mp4";
    const auto packed = mAssets / "CS" / "FilesCache" / "video" / "old.mp4";
    for (const auto& f : {downloaded, packed}) {
        std::filesystem::create_directories(f.parent_path());
        std::ofstream(f) << "not really a video";
    }
    EXPECT_EQ(std::filesystem::path(UIReadPanel::BackVideoPath("video/rain.mp4")), downloaded);
    EXPECT_EQ(std::filesystem::path(UIReadPanel::BackVideoPath("video/old.mp4")), packed);
    EXPECT_EQ(UIReadPanel::BackVideoPath("video/none.mp4"), "");
    EXPECT_EQ(UIReadPanel::BackVideoPath("../../secret.mp4"), "") << "a path out of the cache is refused";
    // The reading panel opens it: a broken file fails through the player and is logged.
    Eng::VideoPlayer::SetDeterministic(true);  // opening is decided within the frame
    UIReadPanel* p = OpenOneLine();
    auto item = Line(7, "");
    Bg(*item, "video/rain.mp4");
    p->HandlerBackScene(item);
    // The path is recorded at once, before the player has found out that the file cannot be
    // played.
    EXPECT_EQ(p->mPreBGPath, "video/rain.mp4");
    RunFor(0.5f);
    EXPECT_TRUE(Logged("背景视频无法播放"));
    Eng::VideoPlayer::SetDeterministic(false);
    auto picture = Line(8, "");
    // After the failed video an ordinary background must still take over.
    Bg(*picture, "black");
    p->HandlerBackScene(picture);
    EXPECT_EQ(p->mPreBGPath, "black");
}

TEST_F(BackgroundWeatherTest, ABackgroundVideoFadesInOnItsFirstFrameAndOutWhenItStops) {
    const auto video = mData / "CS" / "FilesCache" / "video" / "rain_window.mp4";
    std::filesystem::create_directories(video.parent_path());
    // A real clip is needed here, since the test waits for a decoded first frame. copy_file throws
    // if the source is missing or the target already exists.
    std::filesystem::copy_file(
        std::filesystem::path(QEL_SOURCE_DIR) / "content" / "demo" / "media" / "video" / "rain_window.mp4",
        video);
    Eng::VideoPlayer::SetDeterministic(true);
    UIReadPanel* p = OpenOneLine();
    auto* view = p->mVideoBack->GetComponent<Eng::CanvasGroup>();
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->alpha, 0);
    auto item = Line(9, "");
    Bg(*item, "video/rain_window.mp4");
    p->HandlerBackScene(item);
    // Covers the 1 s fade plus the short time until the first frame arrives, from which the fade
    // is counted.
    RunFor(1.3f);
    EXPECT_TRUE(p->mVideoPlayer->IsPlaying());
    EXPECT_TRUE(p->mVideoPlayer->isLooping);
    EXPECT_NE(p->mVideoBack->GetComponent<Eng::RawImage>()->texture, nullptr);
    EXPECT_NEAR(view->alpha, 1, 0.05f) << "faded in over 1 s after its first frame";
    EXPECT_FLOAT_EQ(p->CurrShowBack()->color.a, 0) << "the picture under it faded out";
    auto black = Line(10, "");
    Bg(*black, "black");
    p->HandlerBackScene(black);
    // The stop is checked before any frame runs, so it happens inside HandlerBackScene; only the
    // fade to alpha 0 needs the 0.6 s after it.
    EXPECT_TRUE(Logged("停止视频"));
    EXPECT_FALSE(p->mVideoPlayer->IsPlaying());
    RunFor(0.6f);
    EXPECT_FLOAT_EQ(view->alpha, 0);
    Eng::VideoPlayer::SetDeterministic(false);
}

TEST_F(BackgroundWeatherTest, RainThenSnowAndGrayThenGrayFogKeepOrSwapWhatTheyShould) {
    UIReadPanel* p = OpenOneLine();
    // Without a value the item gets no weather record from Sky. That differs from TYPE_FOLLOW,
    // which is a record asking to keep the current weather.
    auto item = [](int id, std::optional<eWeatherType> sky) {
        auto i = Line(id, "");
        if (sky) Sky(*i, *sky);
        return i;
    };
    p->HandlerWeather(item(10, eWeatherType::TYPE_RAIN));
    EXPECT_TRUE(Active(p->SkyReadRain));
    p->HandlerWeather(item(11, eWeatherType::TYPE_SNOW));
    EXPECT_TRUE(Active(p->SkyReadSnow));
    EXPECT_FALSE(Active(p->SkyReadRain));
    EXPECT_EQ(p->mOpenWeather, eWeatherType::TYPE_SNOW);
    p->HandlerWeather(item(12, eWeatherType::TYPE_FOLLOW));
    EXPECT_TRUE(Active(p->SkyReadSnow)) << "follow keeps the weather";
    p->HandlerWeather(item(13, std::nullopt));
    EXPECT_FALSE(Active(p->SkyReadSnow)) << "an item without weather removes it";
    EXPECT_EQ(p->mOpenWeather, eWeatherType::TYPE_NULL);

    auto& fx = Eng::PostEffects::Get();
    p->HandlerWeather(item(14, eWeatherType::TYPE_GRAY));
    // Lets the grayscale fade in completely. Starting from a Fade of 1 makes a needless restart
    // visible in the checks that follow.
    RunFor(0.6f);
    ASSERT_TRUE(fx.grayScale.enabled);
    ASSERT_FLOAT_EQ(fx.grayScale.Fade, 1);
    p->HandlerWeather(item(15, eWeatherType::TYPE_GRAY_FOG));
    EXPECT_TRUE(Active(p->SkyFogLarge));
    EXPECT_EQ(p->mOpenWeather, eWeatherType::TYPE_GRAY_FOG);
    // Looked at before the next frame: going from gray to gray fog adds the fog overlay and leaves
    // the filter alone, so no tween may be running.
    EXPECT_FALSE(Eng::TweenManager::IsTweening(CameraEffectManager::GRAY_TWEEN_ID)) << "no fade out and in";
    RunFor(0.1f);
    EXPECT_FLOAT_EQ(fx.grayScale.Fade, 1);
    // The way back removes the fog only; the filter stays on.
    p->HandlerWeather(item(16, eWeatherType::TYPE_GRAY));
    EXPECT_FALSE(Active(p->SkyFogLarge));
    EXPECT_TRUE(fx.grayScale.enabled);
    p->HandlerWeather(item(17, eWeatherType::TYPE_FOG));
    EXPECT_TRUE(Active(p->SkyFog));
    // Plain fog has no gray part, so the filter fades out and is disabled at the end of the fade,
    // not at the call.
    RunFor(0.6f);
    EXPECT_FALSE(fx.grayScale.enabled) << "the grayscale faded out";
}

}  // namespace
}  // namespace QelTest
