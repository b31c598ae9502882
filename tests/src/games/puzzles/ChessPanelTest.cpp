// The chess sequence: pictures one after another with their sounds, the next button's
// cool-down, the end, failed pictures and ActionDone on every close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/UIManager.h"
#include "src/games/chess/UIChessPanel.h"
#include "tests/src/games/puzzles/PuzzleTestScene.h"

namespace QelTest {
namespace {

class ChessPanelTest : public PuzzleTestScene {
protected:
    // Pictures 1..n under the downloaded files with the sounds "s1.ogg" ... (not present:
    // each play leaves its name in the log, which tells which sound went with a picture).
    Qel::UIChessPanel* OpenSequence(int n, int missing = 0) {
        auto data = std::make_shared<Qel::UIChessPanelData>();
        for (int k = 1; k <= n; ++k) {
            const std::string img = "puzzle/p" + std::to_string(k) + ".png";
            if (k != missing) WriteDownloadedPng(img, 40 + k, 30);
            data->PicSounds.push_back(PicSound(img, "sound/s" + std::to_string(k) + ".ogg"));
        }
        data->ActionDone = [this] { ++done; };
        return Qel::UIManager::Open<Qel::UIChessPanel>(data);
    }
    bool SoundPlayed(int k) { return Logged("音效加载失败：sound/s" + std::to_string(k) + ".ogg"); }
    std::vector<float> Alphas(Qel::UIChessPanel* panel) {
        std::vector<float> a;
        for (auto* pic : panel->Pictures()) a.push_back(pic->color.a);
        return a;
    }
    int done = 0;
};

TEST_F(ChessPanelTest, ThreePicturesFollowEachOtherWithTheirSoundsAndEndWithTheCloseButton) {
    auto* panel = OpenSequence(3);
    ASSERT_NE(panel, nullptr);
    RunFor(0.7f);
    ASSERT_EQ(panel->Pictures().size(), 3u);
    EXPECT_EQ(Alphas(panel), (std::vector<float>{1, 0, 0}));
    EXPECT_TRUE(SoundPlayed(1));
    EXPECT_FALSE(SoundPlayed(2));
    ASSERT_TRUE(Tap(panel->mBtnNext->node()));
    RunFor(0.7f);
    EXPECT_EQ(Alphas(panel), (std::vector<float>{0, 1, 0}));
    EXPECT_TRUE(SoundPlayed(2));
    RunFor(0.4f);
    ASSERT_TRUE(Tap(panel->mBtnNext->node()));
    RunFor(0.7f);
    EXPECT_EQ(Alphas(panel), (std::vector<float>{0, 0, 1}));
    EXPECT_TRUE(SoundPlayed(3));
    EXPECT_TRUE(panel->mBtnClose->node()->ActiveSelf());
    // After the last picture "next" does nothing.
    RunFor(1.0f);
    Tap(panel->mBtnNext->node());
    RunFor(0.7f);
    EXPECT_EQ(panel->mCurrIndex, 3);
    EXPECT_EQ(Alphas(panel), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(Tap(panel->mBtnClose->node()));
    Step();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIChessPanel::Name));
}

TEST_F(ChessPanelTest, TwoQuickTapsOnNextAdvanceOnePicture) {
    auto* panel = OpenSequence(3);
    RunFor(0.7f);
    ASSERT_TRUE(Tap(panel->mBtnNext->node()));
    RunFor(0.6f);  // the fade is over, the cool-down is not
    Tap(panel->mBtnNext->node());
    RunFor(0.7f);
    EXPECT_EQ(panel->mCurrIndex, 2);
    EXPECT_FALSE(SoundPlayed(3));
}

TEST_F(ChessPanelTest, ClosingBeforeTheEndStillCallsActionDoneOnce) {
    auto* panel = OpenSequence(3);
    RunFor(0.7f);
    ASSERT_TRUE(Tap(panel->mBtnClose->node()));
    RunFor(0.5f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIChessPanel::Name));
}

TEST_F(ChessPanelTest, AFailedPictureIsLeftOutAndTheSoundsKeepTheirPlaces) {
    auto* panel = OpenSequence(3, 2);
    RunFor(0.7f);
    ASSERT_EQ(panel->Pictures().size(), 2u);
    EXPECT_EQ(ToastText(), "部分图片加载失败，请检查数据");
    // The third picture shows second, with the second entry's sound.
    EXPECT_EQ(panel->Pictures()[1]->texture->Width(), 43);
    ASSERT_TRUE(Tap(panel->mBtnNext->node()));
    RunFor(0.7f);
    EXPECT_TRUE(SoundPlayed(2));
    EXPECT_FALSE(SoundPlayed(3));
    EXPECT_EQ(Alphas(panel), (std::vector<float>{0, 1}));
}

}  // namespace
}  // namespace QelTest
