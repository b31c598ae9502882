// The transition curtain: the fade in, the done action, the hold and the fade out on its
// own; the waiting form that stays opaque until HideTransition; colours, logs and ids.
#include <gtest/gtest.h>

#include "engine/core/tween/Tween.h"
#include "engine/scene/Node.h"
#include "engine/ui/images/Image.h"
#include "src/core/EventUI.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/shell/ShellUI.h"
#include "src/ui/curtain/UITransitionPanel.h"
#include "tests/src/ui/UITestScene.h"

namespace {

using namespace Qel;

// Follows the curtain along its time line by running the clock to chosen moments and reading the
// panel's alpha and the number of swaps. The last argument of ShowTransition picks the form: false
// fades out by itself, true waits for the HideTransition message. Whichever way a curtain ends or
// is replaced, its swap must run exactly once, because the action behind it changes what the
// player sees next.
class TransitionTest : public QelTest::UITestScene {
protected:
    UITransitionPanel* Curtain() { return UIManager::GetPanel<UITransitionPanel>(); }
    // Gives -1 without a curtain, a value no colour has, so a missing curtain is not taken for a
    // transparent one.
    float Alpha() { return Curtain() && Curtain()->Panel ? Curtain()->Panel->color.a : -1.0f; }
};

TEST_F(TransitionTest, FadesInRunsTheSwapHoldsAndFadesOutByItself) {
    int done = 0;
    ShowTransition([&] { ++done; }, eTranType::Black, false);
    ASSERT_NE(Curtain(), nullptr);
    EXPECT_TRUE(Logged(UITransitionPanel::LOG_START));
    EXPECT_EQ(Curtain()->Panel->color.r, 0.0f);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    // The fade runs under the curtain node's name as its tween id.
    EXPECT_TRUE(Eng::TweenManager::IsTweening(Curtain()->node()->Name()));

    RunFor(0.5f);
    EXPECT_GT(Alpha(), 0.1f);
    EXPECT_LT(Alpha(), 0.9f);
    EXPECT_EQ(done, 0);
    // The total is now 1.05 s: the fade in is over and the swap has run. The later checks fall at
    // 1.2 s in the hold, at 1.8 s in the fade out and at 2.4 s, when the curtain is gone.
    RunFor(0.55f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    RunFor(0.15f);  // inside the 0.2 s hold
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    RunFor(0.6f);
    EXPECT_LT(Alpha(), 1.0f);
    EXPECT_FALSE(Logged(UITransitionPanel::LOG_HIDDEN));
    RunFor(0.6f);
    EXPECT_EQ(Curtain(), nullptr);
    EXPECT_TRUE(Logged(UITransitionPanel::LOG_HIDDEN));
    EXPECT_EQ(done, 1);
}

TEST_F(TransitionTest, WaitingCurtainStaysOpaqueUntilHideTransition) {
    int done = 0;
    ShowTransition([&] { ++done; }, eTranType::White, true);
    ASSERT_NE(Curtain(), nullptr);
    EXPECT_EQ(Curtain()->Panel->color.r, 1.0f);
    EXPECT_FALSE(Logged(UITransitionPanel::LOG_START));
    RunFor(1.1f);
    EXPECT_EQ(done, 1);
    // Many times longer than the other form needs for its whole course, so the curtain is really
    // waiting.
    RunFor(30);
    ASSERT_NE(Curtain(), nullptr) << "a waiting curtain went away without HideTransition";
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_EQ(done, 1);

    MsgCenter::Instance().SendMsg(EventUI::HideTransition);
    // The fade out starts with the message: halfway at 0.5 s, gone by 1.1 s.
    RunFor(0.5f);
    EXPECT_GT(Alpha(), 0.1f);
    EXPECT_LT(Alpha(), 0.9f);
    RunFor(0.6f);
    EXPECT_EQ(Curtain(), nullptr);
    EXPECT_EQ(done, 1);
}

TEST_F(TransitionTest, HideTransitionDoesNotCutShortACurtainThatFadesOutByItself) {
    int done = 0;
    ShowTransition([&] { ++done; }, eTranType::Black, false);
    RunFor(0.5f);
    // Arrives in the middle of the fade in and must change nothing: at 1.1 s the curtain is opaque
    // and the swap has run, and later it leaves by itself.
    MsgCenter::Instance().SendMsg(EventUI::HideTransition);
    RunFor(0.6f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    RunFor(1.5f);
    EXPECT_EQ(Curtain(), nullptr);
}

TEST_F(TransitionTest, HideTransitionBeforeTheCurtainIsOpaqueStillRunsTheSwap) {
    int done = 0;
    ShowTransition([&] { ++done; }, eTranType::Black, true);
    RunFor(0.5f);
    MsgCenter::Instance().SendMsg(EventUI::HideTransition);
    // Checked with no time passed, so the swap runs while the message is handled. The count stays
    // 1 after the fade out, so it is not run again.
    EXPECT_EQ(done, 1);
    RunFor(1.1f);
    EXPECT_EQ(Curtain(), nullptr);
    EXPECT_EQ(done, 1);
}

TEST_F(TransitionTest, ASecondCurtainReplacesTheRunningOneAndBothSwapsHappen) {
    int first = 0, second = 0;
    ShowTransition([&] { ++first; }, eTranType::Black, true);
    RunFor(0.5f);
    UITransitionPanel* curtain = Curtain();
    ShowTransition([&] { ++second; }, eTranType::White, false);
    // Unlike a toast, the open curtain is reused: the second call restarts the same panel.
    EXPECT_EQ(Curtain(), curtain);
    // The first swap runs the moment the second curtain is asked for, before its own fade in was
    // done.
    EXPECT_EQ(first, 1);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f) << "the old fade was not killed";
    RunFor(1.05f);
    EXPECT_EQ(second, 1);
    // Covers the hold and the fade out. No message is sent, so the second call's false has
    // replaced the waiting form of the first.
    RunFor(1.5f);
    EXPECT_EQ(Curtain(), nullptr);
    EXPECT_EQ(first, 1);
}

}  // namespace
