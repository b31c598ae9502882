// The autoplay on the puzzle screens, with input events only: it solves a shuffled jigsaw
// from the tiles on screen long before the skip, plays the chess sequence to its end, and
// wins the wooden-man game without being caught.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "src/autoplay/Autoplayer.h"
#include "src/autoplay/Transcript.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/games/chess/UIChessPanel.h"
#include "src/games/jigsaw/UIJigsawPanel.h"
#include "src/games/wood/UIWood123Panel.h"
#include "tests/src/games/puzzles/PuzzleTestScene.h"

namespace QelTest {
namespace {

class PuzzlePlayersTest : public PuzzleTestScene {
protected:
    void SetUp() override {
        PuzzleTestScene::SetUp();
        ASSERT_TRUE(transcript.Open((mRoot / "t.txt").string()).ok());
    }
    // Runs until `done` (at most `seconds` of game time).
    template <class F>
    bool RunUntil(F done, float seconds) {
        for (float t = 0; t < seconds; t += 1 / 60.0f) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    Qel::Transcript transcript;
    int done = 0;
};

TEST_F(PuzzlePlayersTest, SolvesShuffledJigsawsFromTheTilesOnScreen) {
    for (uint64_t seed : {3u, 11u, 42u}) {
        SCOPED_TRACE(seed);
        Eng::Random::Seed(seed);
        done = 0;
        WriteBlockPicture("puzzle/photo.png", 90, 90);
        auto data = std::make_shared<Qel::UIJigsawPanelData>();
        data->PicSounds = {PicSound("puzzle/photo.png")};
        data->ActionDone = [this] { ++done; };
        ASSERT_NE(Qel::UIManager::Open<Qel::UIJigsawPanel>(data), nullptr);
        Qel::Autoplayer player(*app, Qel::AutoplayOptions{}, transcript);
        // At most 31 moves solve any board; well inside the three minutes.
        ASSERT_TRUE(RunUntil([&] { return done > 0; }, 120));
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(Logged("正确了"));
        Step();
    }
}

TEST_F(PuzzlePlayersTest, PlaysTheChessSequenceToItsEndAndClosesIt) {
    auto data = std::make_shared<Qel::UIChessPanelData>();
    for (int k = 1; k <= 3; ++k) {
        const std::string img = "puzzle/p" + std::to_string(k) + ".png";
        WriteDownloadedPng(img, 40, 30);
        data->PicSounds.push_back(PicSound(img));
    }
    int shownAtClose = -1;
    auto* panel = Qel::UIManager::Open<Qel::UIChessPanel>(data);
    ASSERT_NE(panel, nullptr);
    data->ActionDone = [&] { shownAtClose = panel->mCurrIndex; };
    Qel::Autoplayer player(*app, Qel::AutoplayOptions{}, transcript);
    ASSERT_TRUE(RunUntil([&] { return shownAtClose >= 0; }, 30));
    EXPECT_EQ(shownAtClose, 3);
}

TEST_F(PuzzlePlayersTest, WinsTheWoodenManGameWithoutBeingCaught) {
    for (const char* file : {"Voice/wood_song.ogg", "Wood/song.txt"}) {
        std::filesystem::create_directories((mAssets / file).parent_path());
        std::filesystem::copy_file(std::filesystem::path(QEL_SOURCE_DIR) / "assets" / file, mAssets / file);
    }
    Qel::SPUtils::SetInt(Qel::UIWood123Panel::SP_FIRST_WOOD, 0);
    ASSERT_NE(Qel::UIManager::Open<Qel::UIWood123Panel>(), nullptr);
    Qel::Autoplayer player(*app, Qel::AutoplayOptions{}, transcript);
    ASSERT_TRUE(RunUntil([] { return !Qel::UIManager::IsOpen(Qel::UIWood123Panel::Name); }, 90));
    EXPECT_TRUE(Logged("木头人胜利"));
    EXPECT_FALSE(Logged("回头还是移动：切换到死亡"));
}

}  // namespace
}  // namespace QelTest
