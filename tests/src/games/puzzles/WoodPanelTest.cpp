// The wooden-man game: what starts the song, the song's lines, the 3 s watch, being
// caught and starting over, walking only while the doll sings or watches, and the win.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIGuidePanelData.h"
#include "src/games/wood/UIWood123Panel.h"
#include "src/games/wood/WoodRoleAnimator.h"
#include "tests/src/games/puzzles/PuzzleTestScene.h"

namespace QelTest {
namespace {

// Counts the messages of one id while it lives.
class MsgCount final : public Qel::IMsgReceiver {
public:
    explicit MsgCount(int id) { Qel::MsgCenter::Instance().RegisterMsg(this, id); }
    ~MsgCount() override { Qel::MsgCenter::Instance().UnRegisterAll(this); }
    void ProcessMsg(int, Qel::MsgBase&) override { ++count; }
    int count = 0;
};

class WoodPanelTest : public PuzzleTestScene {
protected:
    void SetUp() override {
        PuzzleTestScene::SetUp();
        // The song, its lines and the guide picture are built-in assets.
        for (const char* file : {"Voice/wood_song.ogg", "Wood/song.txt", "guide_wood.png"}) {
            std::filesystem::create_directories((mAssets / file).parent_path());
            std::filesystem::copy_file(std::filesystem::path(QEL_SOURCE_DIR) / "assets" / file,
                                       mAssets / file);
        }
    }
    // Opens the game as a returning player (the hint toast, the song 1.5 s later).
    Qel::UIWood123Panel* OpenAgain() {
        Qel::SPUtils::SetInt(Qel::UIWood123Panel::SP_FIRST_WOOD, 0);
        auto* panel = Qel::UIManager::Open<Qel::UIWood123Panel>();
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    // Runs until the game is in `state` (at most `seconds`).
    bool RunUntilState(Qel::UIWood123Panel* panel, const std::string& state, float seconds = 12) {
        for (float t = 0; t < seconds; t += 1 / 60.0f) {
            if (panel->State() == state) return true;
            Step();
        }
        return panel->State() == state;
    }
    // Presses, slides well past the start distance and keeps sliding for `seconds`.
    void Walk(float seconds) {
        auto& events = app->Events();
        events.PointerDown(0, {960, 900});
        Step();
        float y = 900;
        for (float t = 0; t < seconds; t += 1 / 60.0f) {
            y = y > 600 ? y - 20 : y - 1;
            events.PointerMove(0, {960, y});
            Step();
        }
        events.PointerUp(0, {960, y});
        Step();
    }
    float Scale(Qel::UIWood123Panel* panel) { return panel->ShowBody->Transform().LocalScale().x; }
    float LineAlpha(Qel::UIWood123Panel* panel, int k) {
        return panel->PanelText->Child(k)->GetComponent<Eng::Text>()->color.a;
    }
};

TEST_F(WoodPanelTest, FirstTimeTheGuideShowsAndTheSongStartsWhenItCloses) {
    auto* panel = Qel::UIManager::Open<Qel::UIWood123Panel>();
    ASSERT_NE(panel, nullptr);
    RunFor(0.5f);
    ASSERT_TRUE(Qel::UIManager::IsOpen(Qel::UIGuidePanelData::PanelName));
    EXPECT_EQ(Qel::SPUtils::GetInt(Qel::UIWood123Panel::SP_FIRST_WOOD, 1), 0);
    RunFor(3.0f);
    EXPECT_EQ(panel->State(), "Idle");
    Qel::UIManager::Close(Qel::UIGuidePanelData::PanelName);
    RunFor(0.1f);
    EXPECT_EQ(panel->State(), "Play");
}

TEST_F(WoodPanelTest, LaterTheHintToastShowsAndTheSongStartsAfterIt) {
    auto* panel = OpenAgain();
    RunFor(0.2f);
    EXPECT_EQ(ToastText(), "长按上滑前进");
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIGuidePanelData::PanelName));
    RunFor(1.2f);  // 1.4 s
    EXPECT_EQ(panel->State(), "Idle");
    RunFor(0.2f);  // 1.6 s
    EXPECT_EQ(panel->State(), "Play");
}

TEST_F(WoodPanelTest, SongLinesFadeInOneByOneAndTheHeadTurnsWhenItEnds) {
    auto* panel = OpenAgain();
    ASSERT_TRUE(RunUntilState(panel, "Play"));
    ASSERT_EQ(panel->PanelText->ChildCount(), 4);
    RunFor(1.0f);
    EXPECT_EQ(LineAlpha(panel, 0), 1.0f);
    EXPECT_GT(LineAlpha(panel, 1), 0.0f);
    EXPECT_LT(LineAlpha(panel, 1), 1.0f);
    EXPECT_EQ(LineAlpha(panel, 3), 0.0f);
    EXPECT_FALSE(panel->mIvRole->GetBool("turn_head"));
    ASSERT_TRUE(RunUntilState(panel, "Check"));
    EXPECT_TRUE(Logged("播放完毕，开始掉头"));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(LineAlpha(panel, k), 0.0f);
    EXPECT_TRUE(panel->mIvRole->GetBool("turn_head"));
    RunFor(0.5f);
    EXPECT_TRUE(panel->mIvRole->Facing());
}

TEST_F(WoodPanelTest, StandingStillThroughTheWatchStartsTheNextSong) {
    auto* panel = OpenAgain();
    ASSERT_TRUE(RunUntilState(panel, "Check"));
    RunFor(2.9f);
    EXPECT_EQ(panel->State(), "Check");
    RunFor(0.2f);
    EXPECT_EQ(panel->State(), "Play");
    EXPECT_TRUE(Logged("转头之后没有移动：3s之后继续数数"));
    EXPECT_FALSE(panel->mIvRole->GetBool("turn_head"));
    // The next song after 1 s.
    EXPECT_EQ(CountLogged("开始idle转换到播放"), 1);
    RunFor(1.1f);
    EXPECT_EQ(CountLogged("开始idle转换到播放"), 2);
}

TEST_F(WoodPanelTest, MovingWhileWatchedIsCaughtAndStartsOverFromTheBeginning) {
    auto* panel = OpenAgain();
    ASSERT_TRUE(RunUntilState(panel, "Play"));
    Walk(1.0f);
    const float walked = Scale(panel);
    EXPECT_GT(walked, 1.05f);
    ASSERT_TRUE(RunUntilState(panel, "Check"));
    RunFor(1.0f);
    Walk(0.2f);
    EXPECT_EQ(panel->State(), "Dead");
    EXPECT_TRUE(Logged("回头还是移动：切换到死亡"));
    // No song after the watch: "dead" came first.
    RunFor(1.0f);
    EXPECT_FLOAT_EQ(panel->PanelFail->color.a, 1.0f);
    EXPECT_EQ(panel->State(), "Dead");
    // Sliding while caught does not walk.
    const float caught = Scale(panel);
    Walk(0.3f);
    EXPECT_FLOAT_EQ(Scale(panel), caught);
    ASSERT_TRUE(RunUntilState(panel, "Idle", 2));
    EXPECT_FLOAT_EQ(Scale(panel), 1.0f);
    EXPECT_FALSE(panel->mMoveing);
    EXPECT_FALSE(panel->mIvRole->GetBool("turn_head"));
    RunFor(0.2f);
    EXPECT_FLOAT_EQ(panel->PanelFail->color.a, 0.0f);
    // Sliding while idle does not walk either; the song comes back 1 s after "replay".
    Walk(0.5f);
    EXPECT_FLOAT_EQ(Scale(panel), 1.0f);
    ASSERT_TRUE(RunUntilState(panel, "Play", 1.0f));
}

TEST_F(WoodPanelTest, ReachingTheDollWinsAndReadingGoesOn) {
    MsgCount next(Qel::EventUI::UINextCont);
    int weather = 0;
    Qel::EventBus::Instance().AddHandler(Qel::EventUI::ResumeWeather,
                                         [&weather](int, const Qel::EventBus::Params&) { ++weather; });
    auto* panel = OpenAgain();
    // Walk through each song, stand still through each watch.
    for (int round = 0; round < 4 && Qel::UIManager::IsOpen(Qel::UIWood123Panel::Name); ++round) {
        ASSERT_TRUE(RunUntilState(panel, "Play"));
        Walk(3.0f);
        if (!Qel::UIManager::IsOpen(Qel::UIWood123Panel::Name)) break;
        ASSERT_TRUE(RunUntilState(panel, "Check"));
        EXPECT_GT(Scale(panel), 1.0f) << "the walk was kept";
    }
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIWood123Panel::Name));
    EXPECT_EQ(ToastText(), "木头人胜利");
    EXPECT_EQ(next.count, 1);
    EXPECT_EQ(weather, 1);
}

}  // namespace
}  // namespace QelTest
