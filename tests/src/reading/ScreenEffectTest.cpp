// The screen effects on the reading template: when each transition lets reading go on and
// when it is over, the push directions, the flashes, the eye opening, the film bars and
// the white and black text screens.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/ui/images/Image.h"
#include "src/reading/PaneReadEffect.h"
#include "src/reading/PaneReadEffectAddon.h"
#include "src/reading/PanelReadBackEffect.h"
#include "src/reading/PanelWBEffect.h"
#include "src/reading/TypewriterText.h"
#include "tests/src/reading/ReadingTestScene.h"

namespace {

using namespace Qel;

// Checks the timing and geometry of the screen effects by reading component state, without
// drawing. A test takes a message from Msg(), passes it to an effect and uses RunTo() to stop just
// before and just after each expected moment. The message's callback fills goOn, whose size shows
// how often reading was let go on and whose values show when. All times count from the latest
// Msg() call, so it has to come right before ShowEffect.
class ScreenEffectTest : public QelTest::ReadingTestScene {
protected:
    template <class T>
    T* Part(const char* view) {
        Eng::Node* n = ReadPanel()->Find(view);
        EXPECT_NE(n, nullptr) << view;
        return n ? n->AddComponent<T>() : nullptr;
    }
    // A message whose CanNextAction records the game time it ran at.
    MsgUIEffect Msg() {
        MsgUIEffect msg;
        // Reads start when it runs, not when the message is made, so a test that shows several
        // effects clears goOn and calls Msg() again for each.
        msg.CanNextAction = [this] { goOn.push_back(Eng::Time::time() - start); };
        start = Eng::Time::time();
        return msg;
    }
    // Runs until `seconds` after the effect started.
    void RunTo(float seconds) { RunFor(seconds - (Eng::Time::time() - start)); }
    static float Alpha(Eng::Image* i) { return i->color.a; }
    static Eng::Vec2 Pos(Eng::Image* i) { return i->node()->Transform().AnchoredPosition(); }

    std::vector<float> goOn;  // seconds after the start at which reading was let go on
    float start = 0;          // game time the effect started
};

// The figures in the name are tenths of a second: covered at 1.5 s, clear at 3.3 s. The stops at
// 1.4 and 1.55, then 3.25 and 3.35, bracket them.
TEST_F(ScreenEffectTest, BlackSlowCoversTheScreenAt15SecondsAndIsClearAt33) {
    auto* fx = Part<PaneReadEffect>(PaneReadEffect::View);
    MsgUIEffect msg = Msg();
    msg.Type = eOverType::TYPE_BLACK_SLOW;
    fx->ShowEffect(msg);
    RunTo(1.4f);
    EXPECT_TRUE(goOn.empty());
    EXPECT_LT(Alpha(fx->mIVBack), 1);
    RunTo(1.55f);
    // Exactly one entry: a second call would let reading go on twice for one effect.
    ASSERT_EQ(goOn.size(), 1u);
    EXPECT_NEAR(goOn[0], 1.5f, 0.05f);
    EXPECT_FLOAT_EQ(fx->mIVBack->color.r, 0);
    EXPECT_FLOAT_EQ(Alpha(fx->mIVBack), 1) << "the change happens under a fully black screen";
    RunTo(3.25f);
    EXPECT_TRUE(fx->node()->ActiveSelf());
    RunTo(3.35f);
    EXPECT_FLOAT_EQ(Alpha(fx->mIVBack), 0);
    EXPECT_FALSE(fx->node()->ActiveSelf()) << "the panel hides when the last tween ends";
}

TEST_F(ScreenEffectTest, FastKindsGoOnAtOnceAndFadeAfterAPause) {
    auto* fx = Part<PaneReadEffect>(PaneReadEffect::View);
    MsgUIEffect msg = Msg();
    msg.Type = eOverType::TYPE_WHITE_FAST;
    fx->ShowEffect(msg);
    // No frame has run yet, so the callback came from inside ShowEffect and its time is exactly 0.
    ASSERT_EQ(goOn.size(), 1u);
    EXPECT_FLOAT_EQ(goOn[0], 0);
    EXPECT_FLOAT_EQ(Alpha(fx->mIVBack), 1);
    EXPECT_FLOAT_EQ(fx->mIVBack->color.g, 1);
    RunTo(0.25f);
    EXPECT_FLOAT_EQ(Alpha(fx->mIVBack), 1);
    RunTo(1.9f);
    EXPECT_FALSE(fx->node()->ActiveSelf());
}

TEST_F(ScreenEffectTest, PushesEnterAndLeaveByTheirDirection) {
    auto* fx = Part<PaneReadEffect>(PaneReadEffect::View);
    // The image is moved by the full panel size, so it starts and ends just outside the screen.
    const Eng::Vec2 size = fx->node()->Transform().Size();
    struct Case {
        eOverTo to;
        // The start and end positions, with y growing upwards. Each push crosses the screen and
        // leaves on the opposite side: Up starts at +size.y, above the screen, and ends at
        // -size.y. None behaves as Left.
        Eng::Vec2 from, out;
    } cases[] = {
        {eOverTo::Right, {size.x, 0}, {-size.x, 0}}, {eOverTo::Down, {0, -size.y}, {0, size.y}},
        {eOverTo::Up, {0, size.y}, {0, -size.y}},    {eOverTo::Left, {-size.x, 0}, {size.x, 0}},
        {eOverTo::None, {-size.x, 0}, {size.x, 0}},
    };
    // One component plays all the pushes in turn, so this also shows that an effect starts
    // properly after the panel has hidden itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.to));
        goOn.clear();
        MsgUIEffect msg = Msg();
        msg.Type = eOverType::TYPE_BLACK_PUSH;
        msg.TypeTo = c.to;
        fx->ShowEffect(msg);
        // Compared exactly, since ShowEffect places the image itself before any tween step; the
        // later positions are tween results and get a tolerance.
        EXPECT_EQ(Pos(fx->mIVBack).x, c.from.x);
        EXPECT_EQ(Pos(fx->mIVBack).y, c.from.y);
        RunTo(1.55f);
        ASSERT_EQ(goOn.size(), 1u) << "reading goes on once the screen is covered";
        EXPECT_NEAR(Pos(fx->mIVBack).x, 0, 1e-3);
        EXPECT_NEAR(Pos(fx->mIVBack).y, 0, 1e-3);
        RunTo(3.35f);
        EXPECT_NEAR(Pos(fx->mIVBack).x, c.out.x, 1e-3);
        EXPECT_NEAR(Pos(fx->mIVBack).y, c.out.y, 1e-3);
        EXPECT_FALSE(fx->node()->ActiveSelf());
    }
}

TEST_F(ScreenEffectTest, TheBarsCloseLikeEyelidsOrOpenWithTheTextAtOnce) {
    auto* fx = Part<PaneReadEffect>(PaneReadEffect::View);
    // The bars move in units of the panel height. A bar as tall as the panel, centred at H / 2,
    // has its lower edge on the middle line; at H it is just off the screen.
    const float H = fx->node()->Transform().Size().y;
    MsgUIEffect expand = Msg();
    expand.Type = eOverType::TypeOpenUP;
    expand.TypeTo = eOverTo::UpDownExpand;
    fx->ShowEffect(expand);
    ASSERT_EQ(goOn.size(), 1u) << "UpDownExpand lets the text start at once";
    EXPECT_EQ(Pos(fx->mIVBack).y, H / 2);
    EXPECT_EQ(Pos(fx->mIVFront).y, -H / 2);
    RunTo(1.85f);
    EXPECT_NEAR(Pos(fx->mIVBack).y, H, 1e-3);
    EXPECT_NEAR(Pos(fx->mIVFront).y, -H, 1e-3);

    goOn.clear();
    MsgUIEffect merge = Msg();
    merge.Type = eOverType::TypeOpenUP;
    merge.TypeTo = eOverTo::UpDownMerge;
    fx->ShowEffect(merge);
    // Merge runs the other way round from expand: the bars start outside and reach the middle at
    // 1.5 s, and only then may reading go on.
    EXPECT_EQ(Pos(fx->mIVBack).y, H);
    RunTo(1.4f);
    EXPECT_TRUE(goOn.empty());
    RunTo(1.55f);
    ASSERT_EQ(goOn.size(), 1u);
    EXPECT_NEAR(Pos(fx->mIVBack).y, H / 2, 1e-3);
    EXPECT_NEAR(Pos(fx->mIVFront).y, -H / 2, 1e-3);

    goOn.clear();
    MsgUIEffect other = Msg();
    other.Type = eOverType::TypeOpenUP;
    // A direction that the bars don't support must not block the story: the callback still runs
    // once and the panel hides at once.
    other.TypeTo = eOverTo::Right;
    fx->ShowEffect(other);
    EXPECT_EQ(goOn.size(), 1u);
    EXPECT_FALSE(fx->node()->ActiveSelf());
}

TEST_F(ScreenEffectTest, AFlashIsOpaqueFor02SecondsAndGoesOnAtOnce) {
    auto* fx = Part<PaneReadEffectAddon>(PaneReadEffectAddon::View);
    MsgUIEffect msg = Msg();
    msg.AddOnType = eAddonType::TYPE_BLACK_SHAKE;
    fx->ShowEffect(msg);
    ASSERT_EQ(goOn.size(), 1u);
    EXPECT_FLOAT_EQ(Alpha(fx->mIVBack), 1);
    EXPECT_FLOAT_EQ(fx->mIVBack->color.r, 0);
    RunTo(0.15f);
    EXPECT_FLOAT_EQ(Alpha(fx->mIVBack), 1);
    // The cover is already clear here, but the panel's node may stay active a little longer; it is
    // only required to be hidden by 0.65 s.
    RunTo(0.25f);
    EXPECT_FLOAT_EQ(Alpha(fx->mIVBack), 0);
    RunTo(0.65f);
    EXPECT_FALSE(fx->node()->ActiveSelf());
}

TEST_F(ScreenEffectTest, TheEyeOpensThroughTheMaskAndLetsTextStartAt45Seconds) {
    // The picture must exist before ShowEffect, which loads it as the mask.
    WriteBuiltinPng("Read/wink_pic.png", 16, 8);
    auto* fx = Part<PaneReadEffectAddon>(PaneReadEffectAddon::View);
    MsgUIEffect msg = Msg();
    msg.AddOnType = eAddonType::TYPE_OPEN_EYE;
    fx->ShowEffect(msg);
    EXPECT_TRUE(fx->HasWinkSprite()) << "Read/wink_pic is loaded";
    RunTo(0.3f);
    EXPECT_FLOAT_EQ(Alpha(fx->mIVBack), 1);
    RunTo(4.4f);
    EXPECT_TRUE(goOn.empty());
    RunTo(4.55f);
    // Reading goes on at 4.5 s while the eye is still opening; the panel itself stays active past
    // 5.7 s.
    ASSERT_EQ(goOn.size(), 1u);
    EXPECT_NEAR(goOn[0], 4.5f, 0.05f);
    RunTo(5.7f);
    const Eng::Vec3 s = fx->mIVBack->node()->Transform().LocalScale();
    // The mask grows more in height than in width, 7 against 2.5, and has reached its final scale
    // by 5.7 s.
    EXPECT_NEAR(s.x, 2.5f, 1e-3);
    EXPECT_NEAR(s.y, 7.0f, 1e-3);
    EXPECT_TRUE(fx->node()->ActiveSelf());
    RunTo(6.6f);
    EXPECT_FALSE(fx->node()->ActiveSelf());
    EXPECT_FALSE(fx->HasWinkSprite()) << "the mask is dropped when the panel hides";
}

TEST_F(ScreenEffectTest, FilmBarsSlideInOnceStayAndSlideOut) {
    auto* bars = Part<PanelReadBackEffect>(PanelReadBackEffect::View);
    const float H = bars->node()->Transform().Size().y;
    MsgUIEffect msg = Msg();
    msg.AddOnType = eAddonType::TypeMovie;
    bars->ShowEffect(msg);
    EXPECT_EQ(goOn.size(), 1u);
    EXPECT_EQ(bars->mCurrMoiveType, 1);
    EXPECT_EQ(Pos(bars->mIVBack).y, H);
    RunTo(1.0f);
    const float halfway = Pos(bars->mIVBack).y;
    // Called in mid-slide on purpose: a restart would throw the bar back to H, which the
    // comparison with halfway would show.
    bars->ShowEffect(msg);  // already in: nothing restarts
    EXPECT_EQ(Pos(bars->mIVBack).y, halfway);
    RunTo(2.1f);
    // A bar of panel height centred at 0.75 H reaches from 0.25 H upwards, so it covers the top
    // quarter of a screen that ends at 0.5 H.
    EXPECT_NEAR(Pos(bars->mIVBack).y, 0.75f * H, 1e-3);
    EXPECT_NEAR(Pos(bars->mIVFront).y, -0.75f * H, 1e-3);
    bars->HideEffect();
    // The type goes back to 0 as soon as hiding begins, while the bars still need about a second
    // to slide out.
    EXPECT_EQ(bars->mCurrMoiveType, 0);
    RunTo(3.15f);
    EXPECT_NEAR(Pos(bars->mIVBack).y, H, 1e-3);
    EXPECT_FALSE(bars->node()->ActiveSelf());
    bars->HideEffect();  // not shown: nothing happens
    EXPECT_FALSE(bars->node()->ActiveSelf());
}

TEST_F(ScreenEffectTest, AWhiteScreenAfterABlackOneSwitchesColoursAndClearsTheText) {
    auto* wb = Part<PanelWBEffect>(PanelWBEffect::Name);
    // An empty name leaves bginfo null, which is a different case from a record with a background.
    auto item = [](const std::string& bg) {
        auto i = std::make_shared<JConInfo>();
        if (!bg.empty()) {
            i->bginfo = std::make_shared<JBginfo>();
            i->bginfo->bgfile = bg;
        }
        return i;
    };
    wb->ShowEffect(item("black"));
    ASSERT_TRUE(wb->IsDisplay());
    EXPECT_FLOAT_EQ(wb->mIvBack->color.r, 0);
    ASSERT_NE(wb->ShowText("黑夜", 1.0f), nullptr);
    EXPECT_TRUE(wb->Showing());
    EXPECT_FLOAT_EQ(wb->mTvEffect->color.r, 1);
    // Switching straight from black to white must turn both colours round and drop the old text,
    // or the black screen's line would stay on the white one.
    wb->ShowEffect(item("white"));
    EXPECT_FLOAT_EQ(wb->mIvBack->color.r, 1);
    EXPECT_FLOAT_EQ(wb->mTvEffect->color.r, 0);
    EXPECT_EQ(wb->mTvEffect->GetText(), "");
    EXPECT_FALSE(wb->Showing());
    // "follow" keeps the current screen, so the colour stays white; any picture name, as in the
    // next step, ends it.
    wb->ShowEffect(item("follow"));
    EXPECT_TRUE(wb->IsDisplay());
    EXPECT_FLOAT_EQ(wb->mIvBack->color.r, 1);
    wb->ShowEffect(item("bg/room.png"));
    EXPECT_FALSE(wb->IsDisplay());
    // Shown again first, so that the last check sees the screen being hidden and not one that was
    // hidden already.
    wb->ShowEffect(item("white"));
    wb->ShowEffect(item(""));
    EXPECT_FALSE(wb->IsDisplay()) << "an item without a background hides the screen";
}

}  // namespace
