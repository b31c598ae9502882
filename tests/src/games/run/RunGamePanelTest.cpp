// The escape run played through the event system: patterns drawn on the lock (an
// alternative accepted, two failures or the countdown ending the game, retry from stage
// one), the heart monitor (a beat held from start to end, a tap under 0.2 s ignored, the
// second failure ending the game) and the cabinet opened with the ghost in or out of view.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/media/SkeletonGraphic.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/EventUI.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/games/door/UIDeadPanel.h"
#include "src/games/run/GameRunOne.h"
#include "src/games/run/GameRunTwo.h"
#include "src/games/run/UIRunGamePanel.h"
#include "tests/src/games/door/GamesTestScene.h"

namespace QelTest {
namespace {

using Qel::GameRunOne;
using Qel::GameRunTwo;
using Qel::UIRunGamePanel;

class RunGamePanelTest : public GamesTestScene {
protected:
    UIRunGamePanel* OpenRun(Qel::eRunGameLevel level, int num, int time) {
        auto data = std::make_shared<Qel::UIRunGamePanelData>();
        data->conExtInfo = std::make_shared<Qel::JContExtInfo>();
        data->conExtInfo->gamelevel = level;
        data->conExtInfo->gamenum = num;
        data->conExtInfo->gametime = time;
        data->conExtInfo->ghostpos = {0, 120};
        panel = Qel::UIManager::Open<UIRunGamePanel>(data);
        RunFor(0.5f);  // the ghost takes its place, then the lock shows
        return panel;
    }
    Eng::Vec2 PointAt(int number) {
        return panel->mGameRunOne->PanelUnlock->Child(number - 1)->Transform().WorldRect().Center();
    }
    void Draw(const std::vector<int>& path) {
        Press(PointAt(path[0]));
        Eng::Vec2 at = PointAt(path[0]);
        for (size_t k = 1; k < path.size(); ++k) {
            const Eng::Vec2 to = PointAt(path[k]);
            for (int f = 1; f <= 8; ++f) MoveTo({at.x + (to.x - at.x) * f / 8, at.y + (to.y - at.y) * f / 8});
            at = to;
        }
        Release(at);
        Step();
    }
    const std::vector<int>& Current(int alternative = 0) {
        GameRunOne* one = panel->mGameRunOne;
        const auto& data = one->mNeedPassList[one->mCurrNeedPassNum].data;
        return alternative < 0 ? data.back() : data[alternative];
    }
    bool DeadShown() { return Qel::UIManager::IsOpen(Qel::UIDeadPanel::Name); }
    // Stage one won with one easy pattern; the curtain over, stage two sweeps.
    GameRunTwo* ReachStageTwo(Qel::eRunGameLevel level = Qel::eRunGameLevel::Easy, int time = 9) {
        OpenRun(level, 1, time);
        Draw(Current());
        RunFor(2.0f);
        return panel->mGameRunTwo;
    }
    // Frames until the dot is at `x` or past it.
    void DotTo(float x) {
        for (int i = 0; i < 60 * 30 && panel->mGameRunTwo->DotX() < x; ++i) Step();
    }
    UIRunGamePanel* panel = nullptr;
};

TEST_F(RunGamePanelTest, AnAlternativeOfThePatternIsAcceptedAndCounted) {
    OpenRun(Qel::eRunGameLevel::Easy, 3, 8);
    ASSERT_TRUE(panel->mGameRunOne->node()->ActiveInHierarchy());
    EXPECT_EQ(panel->mGameRunOne->mTvNum->GetText(), "0/3");
    ASSERT_EQ(panel->mGameRunOne->mNeedPassList.size(), 3u);
    Draw(Current(-1));
    EXPECT_TRUE(Logged(GameRunOne::RIGHT));
    EXPECT_EQ(panel->mGameRunOne->mCurrNeedPassNum, 1);
    EXPECT_EQ(panel->mGameRunOne->mTvNum->GetText(), "1/3");
}

TEST_F(RunGamePanelTest, TwoWrongPatternsInTheStageEndTheGame) {
    OpenRun(Qel::eRunGameLevel::Easy, 3, 8);
    Draw({1, 2});
    EXPECT_EQ(panel->mGameRunOne->mFailNum, 1);
    EXPECT_FALSE(panel->mGameRunOne->mIsGameOver);
    Draw(Current());
    EXPECT_EQ(panel->mGameRunOne->mCurrNeedPassNum, 1);
    Draw({1, 2});
    EXPECT_TRUE(panel->mGameRunOne->mIsGameOver);
    EXPECT_FALSE(DeadShown()) << "the ghost comes first";
    RunFor(1.3f);
    EXPECT_TRUE(DeadShown());
}

TEST_F(RunGamePanelTest, TheCountdownEndsTheGameAndRetryStartsOverFromStageOne) {
    OpenRun(Qel::eRunGameLevel::Medium, 2, 3);
    RunFor(1.5f);  // the countdown started with the lock, 0.2 s after the panel
    EXPECT_FALSE(Logged(GameRunOne::THIRD_LEFT));
    RunFor(0.4f);
    EXPECT_TRUE(Logged(GameRunOne::THIRD_LEFT));
    RunFor(1.0f);
    EXPECT_TRUE(Logged(GameRunOne::TIME_UP));
    RunFor(1.3f);
    auto* dead = Qel::UIManager::GetPanel<Qel::UIDeadPanel>();
    ASSERT_NE(dead, nullptr);
    RunFor(1.2f);
    ASSERT_TRUE(Tap(dead->mBtnChapter->node()));
    RunFor(0.5f);
    EXPECT_FALSE(panel->mGameRunOne->mIsGameOver);
    EXPECT_EQ(panel->mGameRunOne->mFailNum, 0);
    EXPECT_EQ(panel->mGameRunOne->mTvNum->GetText(), "0/2");
    EXPECT_EQ(panel->mGameRunOne->mNeedPassList.front().data.front().size(), 6u);
}

TEST_F(RunGamePanelTest, HoldingTheAbnormalBeatFromStartToEndWinsTheStage) {
    GameRunTwo* two = ReachStageTwo();
    ASSERT_TRUE(two->node()->ActiveInHierarchy());
    ASSERT_FALSE(panel->mGameRunOne->node()->ActiveInHierarchy());
    ASSERT_EQ(two->mPointList.size(), 1u);
    const Qel::RunGamePointInfo beat = two->mPointList[0];
    DotTo(beat.startX - 10);
    Press({0, -300});
    DotTo(beat.endX - 10);
    Release({0, -300});
    EXPECT_TRUE(Logged(GameRunTwo::ALL_RIGHT));
    EXPECT_EQ(two->mFailNum, 0);
    RunFor(2.2f);  // the stage fades out, the cabinet button fades in
    ASSERT_TRUE(panel->mBtnBack->node()->ActiveSelf());
    EXPECT_TRUE(panel->mBtnBack->interactable);
}

TEST_F(RunGamePanelTest, ATapUnderTwoTenthsOfASecondNeitherFailsNorCounts) {
    GameRunTwo* two = ReachStageTwo();
    Press({0, -300});
    Step(5);
    Release({0, -300});
    EXPECT_FALSE(Logged(GameRunTwo::WRONG_RELEASE));
    EXPECT_EQ(two->mFailNum, 0);
    EXPECT_EQ(two->mRightNum, 0);
    // The same press held for 0.3 s away from any beat is a failure.
    Press({0, -300});
    RunFor(0.3f);
    Release({0, -300});
    EXPECT_TRUE(Logged(GameRunTwo::WRONG_RELEASE));
    EXPECT_EQ(two->mFailNum, 1);
}

TEST_F(RunGamePanelTest, TheSecondFailureOfTheMonitorEndsTheGame) {
    GameRunTwo* two = ReachStageTwo(Qel::eRunGameLevel::Diffcult, 9);
    const auto lines = two->mLineInfoList;
    // Pressed more than 30 units before the first beat's start: a failure, the same
    // monitor again.
    const float early = two->mPointList[0].startX - 40;
    DotTo(early);
    Press({0, -300});
    RunFor(0.3f);
    Release({0, -300});
    EXPECT_EQ(two->mFailNum, 1);
    RunFor(1.5f);
    ASSERT_EQ(two->mLineInfoList.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(two->mLineInfoList[i].type, lines[i].type);
    EXPECT_TRUE(two->IsSweeping());
    // A whole sweep without a press is the second (1 s, six segments of 1 s, three beats of 2 s).
    RunFor(13.5f);
    EXPECT_TRUE(Logged(GameRunTwo::MISSED));
    EXPECT_EQ(two->mFailNum, 2);
    EXPECT_TRUE(DeadShown());
}

TEST_F(RunGamePanelTest, OpeningTheCabinetWithTheGhostInViewIsCaughtOtherwiseAnEscape) {
    for (bool inView : {true, false}) {
        SCOPED_TRACE(inView ? "ghost in view" : "ghost away");
        GameRunTwo* two = ReachStageTwo();
        const Qel::RunGamePointInfo beat = two->mPointList[0];
        DotTo(beat.startX - 10);
        Press({0, -300});
        DotTo(beat.endX - 10);
        Release({0, -300});
        RunFor(2.2f);
        panel->mGhostRandomSeq->Kill();
        panel->mGhost->node()->Transform().SetAnchoredPosition({inView ? 100.0f : 5000.0f, -300});
        ASSERT_TRUE(Tap(panel->mBtnBack->node()));
        RunFor(1.2f);
        if (inView) {
            EXPECT_TRUE(Logged(UIRunGamePanel::CAUGHT));
            EXPECT_TRUE(DeadShown());
            EXPECT_EQ(mMsgs[Qel::EventUI::UINextCont], 0);
            Qel::UIManager::Close(Qel::UIDeadPanel::Name);
            Qel::UIManager::Close(UIRunGamePanel::Name);
            RunFor(1.5f);
        } else {
            EXPECT_TRUE(Logged(UIRunGamePanel::ESCAPED));
            EXPECT_EQ(mMsgs[Qel::EventUI::UINextCont], 1);
            Step(2);
            EXPECT_FALSE(Qel::UIManager::IsOpen(UIRunGamePanel::Name));
        }
    }
    EXPECT_EQ(mResumeWeather, 2);
}

}  // namespace
}  // namespace QelTest
