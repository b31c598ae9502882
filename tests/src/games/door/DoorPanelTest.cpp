// The door walk and the death panel: steps only with movement, the finger swing's light,
// the ghost's approach pausing in the light and keeping its progress, the lunge, the
// retry, the door opening, the door kinds without a scene, and the death counter.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Random.h"

#include "engine/gfx/AlphaMask.h"
#include "engine/media/SkeletonGraphic.h"
#include "engine/scene/Node.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/ui/images/CornerImage.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/EventUI.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIGuidePanelData.h"
#include "src/games/door/DoorNormal.h"
#include "src/games/door/UIDeadPanel.h"
#include "src/games/door/UIDoorPanel.h"
#include "tests/src/games/door/GamesTestScene.h"

namespace QelTest {
namespace {

using Qel::UIDoorPanel;

// Opens the door panel, drives it with gestures, direct switching of the flashlight and simulated
// time, and checks scene scale, ghost position, log lines and message counts. Progress along the
// corridor shows as the scale of mAniPanel, which starts at 1 and grows by RunScaleStep for a
// step. Upward movement walks, while sideways swings at a fixed height work the light, so the
// gesture helpers keep the two apart. OpenDoor resets the saved first-door flag and death count on
// every call, so tests that need other saved values open their panels directly.
class DoorPanelTest : public GamesTestScene {
protected:
    UIDoorPanel* OpenDoor(Qel::eDoorType type = Qel::eDoorType::Normal, int style = 1) {
        Qel::SPUtils::SetInt(UIDoorPanel::SP_FIRST_DOOR, 0);  // no guide over the corridor
        Qel::SPUtils::SetInt(Qel::UIDeadPanel::SP_DEAD, 0);
        auto data = std::make_shared<Qel::UIDoorPanelData>();
        data->ContExtInfo = std::make_shared<Qel::JContExtInfo>();
        data->ContExtInfo->doortype = type;
        data->ContExtInfo->doorstyle = style;
        auto* panel = Qel::UIManager::Open<UIDoorPanel>(data);
        Step(2);  // the door scene is shown a frame later
        return panel;
    }
    // A walk: a press, a jump past the step threshold, then slow upward moves every frame.
    void Walk(float seconds) {
        // With the finger already down, the press and the jump of 110 units are skipped and the
        // walk goes on from mWalkAt, so two calls in a row form one gesture. The finger stays down
        // afterwards and the caller has to release it.
        if (!app->Events().IsPointerDown()) {
            Press({0, -400});
            MoveTo(mWalkAt = Eng::Vec2{0, -290});
        }
        // Sixty frames make a second, and 0.3 units a frame is 18 units a second.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
            MoveTo(mWalkAt = Eng::Vec2{0, mWalkAt.y + 0.3f});
    }
    Eng::Vec2 mWalkAt;
    float SceneScale(UIDoorPanel* p) { return p->mAniPanel->Transform().LocalScale().x; }
    int Steps(UIDoorPanel* p) {
        // Adding 0.5 rounds to the nearest step, so float error cannot lose a finished one. A step
        // that has grown the scale by less than half of RunScaleStep still reads as not taken.
        return static_cast<int>((SceneScale(p) - 1.0f) / Qel::DoorNormal::RunScaleStep + 0.5f);
    }
    Eng::Vec2 GhostPos(UIDoorPanel* p) {
        const Eng::Vec3 v = p->mMonster->node()->Transform().LocalPosition();
        return {v.x, v.y};
    }
    // Side to side swings of 300 units at a height that never walks.
    void Swing(int swings) {
        // Even swings run from -150 to 150 in ten moves of 30, odd ones run back. Each call is a
        // press of its own, so Swing(4) followed by Swing(1) makes five swings over two gestures.
        Press({-150, -200});
        for (int s = 0; s < swings; ++s)
            for (int i = 1; i <= 10; ++i) MoveTo({(s % 2 == 0 ? -150.0f + 30 * i : 150.0f - 30 * i), -200});
        Release({0, -200});
    }
};

TEST_F(DoorPanelTest, StepsComeOnlyWithMovementAtMostOneEveryHalfSecond) {
    auto* panel = OpenDoor();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->mDoorNormal, nullptr);
    const Eng::Vec2 at = DragFor({0, -300}, {0, 3}, 0.5f);  // 90 units up: past the threshold
    EXPECT_EQ(Steps(panel), 0) << "the first step is still under way";
    RunFor(3.0f);  // the finger held still
    EXPECT_EQ(Steps(panel), 1);
    EXPECT_TRUE(Logged("开始走动"));
    // Moving on every frame for 2 s: one step per 0.5 s.
    Eng::Vec2 p = at;
    // One step is already done and 2 s allow four more, which makes 5. A count of 4 is accepted as
    // well, since the last step may still be under way.
    for (int i = 0; i < 120; ++i) MoveTo(p = Eng::Vec2{p.x, p.y + 0.5f});
    EXPECT_GE(Steps(panel), 4);
    EXPECT_LE(Steps(panel), 5);
    Release(p);
}

TEST_F(DoorPanelTest, TheFirstStepStartsTheBlackoutTwoToFourSecondsLaterAfterAFlicker) {
    // The delay is random, so several seeds check the 2 to 4 second window at more than one point.
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Eng::Random::Seed(seed);
        auto* panel = OpenDoor();
        Press({0, -300});
        MoveTo({0, -190});  // the first step
        Release({0, -190});
        RunFor(1.95f);
        EXPECT_TRUE(panel->mTgFlashLight->IsOn()) << "not before 2 s";
        float alphaMin = 1;
        bool off = false;
        // The lowest alpha is kept over the frames, because a flicker can brighten again before
        // the light finally goes out. The loop ends at the first frame with the light off, or
        // after 3 s.
        for (int i = 0; i < 60 * 3 && !off; ++i) {
            Step();
            alphaMin = std::min(alphaMin, panel->mLightBack->alpha);
            off = !panel->mTgFlashLight->IsOn();
        }
        EXPECT_TRUE(off) << "by 4.1 s and the flicker";
        EXPECT_FLOAT_EQ(alphaMin, 0.0f) << "the flicker went dark before the light went out";
        Qel::UIManager::Close(UIDoorPanel::Name);
        Step(2);
    }
}

TEST_F(DoorPanelTest, TheFlashlightFollowsTheFingerATenthAsFarAndComesBack) {
    auto* panel = OpenDoor();
    // The offset is measured from where the light rests, so the test does not depend on its place
    // in the layout.
    const float rest = panel->mTgFlashLight->node()->Transform().LocalPosition().x;
    Press({0, -200});
    MoveTo({300, -200});
    EXPECT_NEAR(panel->mTgFlashLight->node()->Transform().LocalPosition().x, rest + 30, 0.01f);
    Release({300, -200});
    EXPECT_FLOAT_EQ(panel->mTgFlashLight->node()->Transform().LocalPosition().x, rest);
}

TEST_F(DoorPanelTest, TheFirstLightNeedsFiveSwingsAndLaterOnesThreeToFive) {
    auto* panel = OpenDoor();
    panel->mTgFlashLight->SetIsOn(false);
    RunFor(0.3f);
    // Four swings fall one short of the first target. The fifth comes in a new press, so the count
    // has to survive the release.
    Swing(4);
    EXPECT_FALSE(Logged(Qel::DoorNormal::SWING_ENOUGH));
    EXPECT_FALSE(panel->mTgFlashLight->IsOn());
    Swing(1);
    EXPECT_TRUE(Logged(Qel::DoorNormal::SWING_ENOUGH + "5次了"));
    RunFor(0.3f);
    EXPECT_TRUE(panel->mTgFlashLight->IsOn());
    EXPECT_FLOAT_EQ(panel->mLightBack->alpha, 1.0f);
    // The next target is 3, 4 or 5: swing one at a time until it is reached.
    const int target = panel->mDoorNormal->mTargetDragCount;
    EXPECT_GE(target, 3);
    EXPECT_LE(target, 5);
    // One swing fewer than the target, for example three for a target of 4; the count of log lines
    // must still be 1 before the last swing.
    for (int i = 1; i < target; ++i) Swing(1);
    EXPECT_EQ(CountLogged(Qel::DoorNormal::SWING_ENOUGH), 1);
    Swing(1);
    EXPECT_TRUE(Logged(Qel::DoorNormal::SWING_ENOUGH + std::to_string(target) + "次了"));
    EXPECT_EQ(Steps(panel), 0) << "swinging does not walk";
}

TEST_F(DoorPanelTest, TheGhostPausesInTheLightAndNeedsTheRestOfItsTwentySeconds) {
    struct Case {
        bool walk;          // walking in the dark after the pause
        // The first dark period uses about 7.8 of the 20 seconds and leaves 12.2. Standing, 11.4 s
        // is too short and 0.8 s more reaches it. Walking, the same rest has to run out between
        // 3.4 and 4.2 s, so the ghost comes about three times as fast.
        float beforeDeath;  // seconds of the second dark period that do not kill yet
    } cases[] = {{false, 11.4f}, {true, 3.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walk ? "walking" : "standing");
        // The log keeps lines from the earlier case, so arrivals are compared with the count at
        // the start of this one.
        const int deaths = CountLogged(UIDoorPanel::GHOST_ARRIVED);
        auto* panel = OpenDoor();
        const Eng::Vec2 start = GhostPos(panel);
        panel->mTgFlashLight->SetIsOn(false);
        RunFor(8.0f);  // 0.2 s fade, one frame, then about 8 s of approach
        EXPECT_LT(GhostPos(panel).y, start.y);
        panel->mTgFlashLight->SetIsOn(true);
        RunFor(0.25f);
        const Eng::Vec2 held = GhostPos(panel);
        RunFor(1.5f);  // lit, and the blackout timer (2 s at least) has not fired
        EXPECT_FLOAT_EQ(GhostPos(panel).y, held.y) << "the ghost waits where it was";
        panel->mTgFlashLight->SetIsOn(false);
        RunFor(0.2f);
        if (c.walk)
            Walk(c.beforeDeath);
        else
            RunFor(c.beforeDeath);
        EXPECT_EQ(CountLogged(UIDoorPanel::GHOST_ARRIVED), deaths);
        // Walk finds the finger still down and carries on, so the two calls make one unbroken
        // walk.
        if (c.walk)
            Walk(0.8f);
        else
            RunFor(0.8f);
        EXPECT_EQ(CountLogged(UIDoorPanel::GHOST_ARRIVED), deaths + 1);
        // Walk leaves the finger pressed, so it is lifted before the panels close.
        if (c.walk) Release({0, 0});
        RunFor(1.5f);  // the lunge, then the death panel
        EXPECT_TRUE(Qel::UIManager::IsOpen(Qel::UIDeadPanel::Name));
        Qel::UIManager::Close(Qel::UIDeadPanel::Name);
        Qel::UIManager::Close(UIDoorPanel::Name);
        Step(2);
    }
}

TEST_F(DoorPanelTest, RetryAfterDeathResetsTheCorridorAndLightsUp) {
    auto* panel = OpenDoor();
    const Eng::Vec3 ghostStart = panel->mMonster->node()->Transform().LocalPosition();
    DragFor({0, -400}, {0, 3}, 1.2f);
    Release({0, 0});
    ASSERT_GT(SceneScale(panel), 1.0f);
    panel->mTgFlashLight->SetIsOn(false);
    // Covers the 0.2 s fade, the 20 s of approach and about 1.4 s for the lunge and the opening of
    // the death panel.
    RunFor(21.6f);
    auto* dead = Qel::UIManager::GetPanel<Qel::UIDeadPanel>();
    ASSERT_NE(dead, nullptr);
    // OpenDoor set the saved count to 0, so 1 is this death alone.
    EXPECT_EQ(Qel::SPUtils::GetInt(Qel::UIDeadPanel::SP_DEAD), 1);
    // The button stays hidden at first and is expected only after the 1.6 s or so that pass below.
    EXPECT_FALSE(dead->mBtnChapter->node()->ActiveSelf());
    // Steps are refused while the death panel is open.
    const float scale = SceneScale(panel);
    DragFor({0, -400}, {0, 3}, 0.6f);
    Release({0, 0});
    EXPECT_FLOAT_EQ(SceneScale(panel), scale);
    RunFor(1.0f);
    ASSERT_TRUE(dead->mBtnChapter->node()->ActiveSelf());
    ASSERT_TRUE(Tap(dead->mBtnChapter->node()));
    // The tap sends RetryGame once, and the door panel, still open underneath, returns the scale,
    // the ghost and the light to their starting state.
    EXPECT_EQ(mMsgs[Qel::EventUI::RetryGame], 1);
    Step(2);
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIDeadPanel::Name));
    EXPECT_FLOAT_EQ(SceneScale(panel), 1.0f);
    EXPECT_FLOAT_EQ(panel->mMonster->node()->Transform().LocalPosition().y, ghostStart.y);
    EXPECT_TRUE(panel->mTgFlashLight->IsOn());
}

TEST_F(DoorPanelTest, PastTheLastStepTheDoorOpensAndReadingGoesOn) {
    auto* panel = OpenDoor(Qel::eDoorType::Normal, 3);
    ASSERT_NE(panel->mDoorNormal->mIvDoor, nullptr);
    // Sets the scale close to the end of the corridor by hand, so that a short drag is enough to
    // pass the last step.
    panel->mAniPanel->Transform().SetLocalScale({1.81f, 1.81f, 1});
    DragFor({0, -300}, {0, 1}, 0.2f);
    Release({0, 0});
    RunFor(1.0f);
    // The open door is shown by squeezing its image to 3% of its width.
    EXPECT_NEAR(panel->mDoorNormal->mIvDoor->node()->Transform().LocalScale().x, 0.03f, 1e-4f);
    EXPECT_EQ(mMsgs[Qel::EventUI::UINextCont], 0) << "half a second passes after the door opened";
    RunFor(0.6f);
    EXPECT_EQ(mMsgs[Qel::EventUI::UINextCont], 1);
    Step(2);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIDoorPanel::Name));
    EXPECT_EQ(mResumeWeather, 1);
}

TEST_F(DoorPanelTest, PushAndDoubleDoorsShowNoSceneAndTheBackButtonGoesHome) {
    for (Qel::eDoorType type : {Qel::eDoorType::Push, Qel::eDoorType::Double}) {
        auto* panel = OpenDoor(type);
        EXPECT_EQ(panel->mCurrDoor, nullptr);
        EXPECT_EQ(panel->PanelContent->ChildCount(), 0);
        RunFor(1.1f);  // past the buttons' cool-down
        ASSERT_TRUE(Tap(panel->mBtnBack->node()));
        Step(2);
        EXPECT_FALSE(Qel::UIManager::IsOpen(UIDoorPanel::Name));
    }
    // One resume for each of the two panels closed by the back button. Leaving this way must not
    // move the reading on, so no UINextCont is sent.
    EXPECT_EQ(mResumeWeather, 2);
    EXPECT_EQ(mMsgs[Qel::EventUI::UINextCont], 0);
}

TEST_F(DoorPanelTest, FirstDoorShowsTheGuideOnceThenTheWalkingTip) {
    WriteBuiltinPng("guide_door.png", 8, 8);
    Qel::SPUtils::SetInt(UIDoorPanel::SP_FIRST_DOOR, 1);
    // Opened directly with no data, because OpenDoor would clear the flag set just above.
    Qel::UIManager::Open<UIDoorPanel>(nullptr);
    Step(2);
    EXPECT_TRUE(Qel::UIManager::IsOpen(Qel::UIGuidePanelData::PanelName));
    // The default of 1 makes the check strict: it reads 0 only if the panel really stored 0.
    EXPECT_EQ(Qel::SPUtils::GetInt(UIDoorPanel::SP_FIRST_DOOR, 1), 0);
    Qel::UIManager::Close(Qel::UIGuidePanelData::PanelName);
    Qel::UIManager::Close(UIDoorPanel::Name);
    Step(2);
    // The flag is now 0, so this second opening skips the guide and shows the toast.
    Qel::UIManager::Open<UIDoorPanel>(nullptr);
    Step(2);
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIGuidePanelData::PanelName));
    EXPECT_TRUE(Qel::UIManager::IsOpen("UIToast"));
}

TEST_F(DoorPanelTest, TheFiftiethDeathUnlocksTheAchievementOnce) {
    // Starting at 48 makes the three calls the 49th, 50th and 51st deaths. The list of
    // achievements grows across them, so a size still at 1 after the last shows that nothing was
    // sent twice.
    Qel::SPUtils::SetInt(Qel::UIDeadPanel::SP_DEAD, 48);
    const size_t expected[] = {0, 1, 1};  // after the 49th, 50th and 51st deaths
    for (size_t sent : expected) {
        Qel::UIDeadPanel::ShowDead();
        Step(2);
        EXPECT_EQ(mAchievements.size(), sent);
    }
    EXPECT_EQ(mAchievements, std::vector<std::string>{Qel::UIDeadPanel::DEAD_ACH});
    EXPECT_EQ(Qel::SPUtils::GetInt(Qel::UIDeadPanel::SP_DEAD), 51);
    EXPECT_TRUE(Qel::UIManager::IsOpen(Qel::UIDeadPanel::Name));
}

}  // namespace
}  // namespace QelTest
