// The jigsaw: cutting the picture with rows from the bottom, the shuffle, which clicks
// move a tile, the solved check, the achievement window, the skip and the close button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/UIManager.h"
#include "src/games/jigsaw/UIJigsawPanel.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "tests/src/games/puzzles/PuzzleTestScene.h"

namespace QelTest {
namespace {

class JigsawPanelTest : public PuzzleTestScene {
protected:
    Qel::UIJigsawPanel* OpenJigsaw(std::vector<std::shared_ptr<Qel::JPanoramaPropPicSound>> pics) {
        auto data = std::make_shared<Qel::UIJigsawPanelData>();
        data->PicSounds = std::move(pics);
        data->ActionDone = [this] { ++done; };
        return Qel::UIManager::Open<Qel::UIJigsawPanel>(data);
    }
    // Opens the puzzle on a 3 x 3 block picture and waits for the board.
    Qel::UIJigsawPanel* OpenBoard() {
        WriteBlockPicture("puzzle/photo.png", 96, 72);
        auto* panel = OpenJigsaw({PicSound("puzzle/photo.png")});
        EXPECT_NE(panel, nullptr);
        RunFor(0.2f);
        EXPECT_EQ(panel->PanelGrid->ChildCount(), 9);
        return panel;
    }
    // Puts the tiles in the order of `names` (the gap last when solved) and lays them out.
    void Arrange(Qel::UIJigsawPanel* panel, const std::vector<std::string>& names) {
        for (size_t k = 0; k < names.size(); ++k)
            panel->PanelGrid->FindChild(names[k])->SetSiblingIndex(int(k));
        Step();
    }
    static std::vector<std::string> Board(Qel::UIJigsawPanel* panel) {
        std::vector<std::string> names;
        for (Eng::Node* tile : panel->PanelGrid->Children()) names.push_back(tile->Name());
        return names;
    }
    // Taps the tile at grid place `k`, then lets its cool-down pass.
    bool TapPlace(Qel::UIJigsawPanel* panel, int k) {
        const bool hit = Tap(panel->PanelGrid->Child(k));
        RunFor(0.25f);
        return hit;
    }
    int done = 0;
    const std::vector<std::string> solved{"0", "1", "2", "3", "4", "5", "6", "7", "8"};
};

TEST_F(JigsawPanelTest, SplitCutsTheWholePictureWithRowsCountedFromTheBottom) {
    // 100 x 76 does not divide by 3: tiles are 33 x 25 and the leftovers are dropped.
    WriteBlockPicture("puzzle/photo.png", 99, 75);
    auto* panel = OpenJigsaw({PicSound("puzzle/photo.png"), PicSound("puzzle/other.png")});
    RunFor(0.2f);
    ASSERT_EQ(panel->m_iMinWidth, 33);
    ASSERT_EQ(panel->m_iMinHeight, 25);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const auto& tile = panel->m_texPlayers[i][j];
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->Width(), 33);
            // Both corners of the tile carry the block's colour: no row slipped over.
            for (auto [x, y] : {std::pair{0, 0}, std::pair{32, 24}}) {
                const Eng::Color c = tile->GetPixel(x, y), want = BlockColour(i, j);
                EXPECT_NEAR(c.r, want.r, 0.01f) << i << "," << j;
                EXPECT_NEAR(c.g, want.g, 0.01f) << i << "," << j;
            }
        }
    // The board's home order is reading order: the top row (j = 2) first.
    auto home = [&](int k) { return panel->PanelGrid->FindChild(std::to_string(k)); };
    EXPECT_EQ(home(0)->GetComponent<Eng::RawImage>()->texture, panel->m_texPlayers[0][2]);
    EXPECT_EQ(home(8)->GetComponent<Eng::RawImage>()->texture, panel->m_texPlayers[2][0]);
    // Every home index is on the board once, and only the gap is transparent.
    auto board = Board(panel);
    std::sort(board.begin(), board.end());
    EXPECT_EQ(board, solved);
    for (Eng::Node* tile : panel->PanelGrid->Children())
        EXPECT_EQ(tile->GetComponent<Eng::RawImage>()->color.a, tile->Name() == "8" ? 0.0f : 1.0f);
}

TEST_F(JigsawPanelTest, ShuffleKeepsEveryBoardSolvable) {
    // The 3 x 3 sliding puzzle is solvable exactly when the permutation's parity equals
    // the parity of the gap's distance from its home corner.
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        Eng::Random::Seed(seed);
        std::vector<std::shared_ptr<Eng::Texture>> sprites;
        for (int k = 0; k < 9; ++k) sprites.push_back(std::make_shared<Eng::Texture>(1, 1));
        Qel::UIJigsawPanel::RandomArray(sprites);
        std::vector<int> perm;
        for (const auto& s : sprites) perm.push_back(std::stoi(s->name));
        int inversions = 0;
        for (int a = 0; a < 9; ++a)
            for (int b = a + 1; b < 9; ++b) inversions += perm[a] > perm[b] ? 1 : 0;
        const int gapAt = int(std::find(perm.begin(), perm.end(), 8) - perm.begin());
        const int distance = (2 - gapAt / 3) + (2 - gapAt % 3);
        EXPECT_EQ(inversions % 2, distance % 2) << "seed " << seed;
    }
}

TEST_F(JigsawPanelTest, OnlyATileBesideTheGapMovesAndTheSolvedBoardFinishesOnce) {
    AchievementWatch ach;
    auto* panel = OpenBoard();
    // A solved board stays open until a move: nothing checks it before.
    Arrange(panel, solved);
    RunFor(0.5f);
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(Qel::UIManager::IsOpen(Qel::UIJigsawPanel::Name));
    // Diagonal to the gap, two cells away in its row and its column, and the gap itself.
    for (int place : {4, 6, 2, 8}) {
        SCOPED_TRACE(place);
        TapPlace(panel, place);
        EXPECT_EQ(Board(panel), solved);
    }
    EXPECT_TRUE(Logged("点击了透明，返回"));
    // Away (the tile above the gap) and back.
    TapPlace(panel, 5);
    EXPECT_EQ(Board(panel), (std::vector<std::string>{"0", "1", "2", "3", "4", "8", "6", "7", "5"}));
    EXPECT_EQ(done, 0);
    TapPlace(panel, 8);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(Logged("正确了"));
    EXPECT_EQ(ach.keys, std::vector<std::string>{"JigsawTalent"});
    Step();
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIJigsawPanel::Name));
}

TEST_F(JigsawPanelTest, AchievementOnlyWhenSolvedWithinThreeMinutes) {
    struct Case {
        double after;  // real seconds before the last move
        bool ach;
    } cases[] = {{10, true}, {179, true}, {181, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        AchievementWatch ach;
        done = 0;
        auto* panel = OpenBoard();
        Arrange(panel, {"0", "1", "2", "3", "4", "5", "6", "8", "7"});
        // Real time jumps; the panel's clock reads real time only.
        Eng::Time::Advance(float(c.after - Eng::Time::realTimeAsDouble() + panel->mStartTime));
        Step();
        TapPlace(panel, 8);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(ach.keys.size(), c.ach ? 1u : 0u);
        Step();
    }
}

TEST_F(JigsawPanelTest, SkipShowsAfterFiveMinutesAndFinishesLikeSolving) {
    AchievementWatch ach;
    auto* panel = OpenBoard();
    Eng::Time::Advance(298);
    RunFor(1.5f);
    EXPECT_FALSE(panel->mBtnJump->node()->ActiveSelf());
    Eng::Time::Advance(2);
    RunFor(1.1f);
    ASSERT_TRUE(panel->mBtnJump->node()->ActiveSelf());
    ASSERT_TRUE(Tap(panel->mBtnJump->node()));
    Step();
    auto* popup = Qel::UIManager::GetPanel<Qel::UIPopupCommon>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(TextOf(popup->node(), "TvContent"), "是否直接跳过拼图？");
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(Tap(popup->BtnSure->node()));
    RunFor(0.2f);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(ach.keys.empty());
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIJigsawPanel::Name));
}

TEST_F(JigsawPanelTest, CloseButtonNeverCallsActionDone) {
    auto* panel = OpenBoard();
    ASSERT_TRUE(Tap(panel->mBtnClose->node()));
    RunFor(0.2f);
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIJigsawPanel::Name));
    EXPECT_EQ(done, 0);
}

TEST_F(JigsawPanelTest, WithoutAPictureItToastsAndCloses) {
    for (const char* img : {"", "puzzle/missing.png"}) {
        SCOPED_TRACE(img);
        std::vector<std::shared_ptr<Qel::JPanoramaPropPicSound>> pics;
        if (*img) pics.push_back(PicSound(img));
        OpenJigsaw(pics);
        RunFor(0.2f);
        EXPECT_EQ(ToastText(), "获取资源错误，请检查文件完整性");
        EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIJigsawPanel::Name));
        EXPECT_EQ(done, 0);
    }
}

}  // namespace
}  // namespace QelTest
