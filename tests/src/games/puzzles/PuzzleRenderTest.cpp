// The puzzle screens drawn by the real renderer off screen: the jigsaw's tiles show their
// parts of the picture and the gap shows the board behind it; the wooden-man game shows
// the doll's first frame only, not the whole strip of the head turn.
#include <gtest/gtest.h>

#include "engine/app/SdlBackend.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/Image.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/games/jigsaw/UIJigsawPanel.h"
#include "src/games/wood/UIWood123Panel.h"
#include "tests/src/games/puzzles/PuzzleTestScene.h"
#include "tests/src/ui/OffscreenScene.h"

namespace QelTest {
namespace {

constexpr int W = 1280, H = 720;  // window pixels

class PuzzleRenderTest : public OffscreenScene<PuzzleTestScene> {
protected:
    void SetUp() override {
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        PuzzleTestScene::SetUp();
    }
    // The colour at the centre of a node on screen.
    Eng::Color CentreColour(const Eng::Texture& frame, Eng::Node* n) {
        const Eng::Rect w = n->Transform().WorldRect();
        const Eng::Vec2 p = app->Root().UIToScreen(w.Center());
        return frame.GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

TEST_F(PuzzleRenderTest, JigsawTilesShowTheirBlocksAndTheGapShowsTheBoard) {
    WriteBlockPicture("puzzle/photo.png", 300, 300);
    auto data = std::make_shared<Qel::UIJigsawPanelData>();
    data->PicSounds = {PicSound("puzzle/photo.png")};
    auto* panel = Qel::UIManager::Open<Qel::UIJigsawPanel>(data);
    ASSERT_NE(panel, nullptr);
    RunFor(0.5f);
    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    for (Eng::Node* tile : panel->PanelGrid->Children()) {
        SCOPED_TRACE(tile->Name());
        const int home = std::stoi(tile->Name());
        const Eng::Color c = CentreColour(*frame, tile);
        if (home == 8) {
            EXPECT_LT(c.r + c.g, 0.3f) << "the gap is the dark board";
            continue;
        }
        // Home place k is column k % 3 and row 2 - k / 3 counted from the bottom.
        const Eng::Color want = BlockColour(home % 3, 2 - home / 3);
        EXPECT_NEAR(c.r, want.r, 0.03f);
        EXPECT_NEAR(c.g, want.g, 0.03f);
    }
}

TEST_F(PuzzleRenderTest, WoodenManGameShowsTheDollsBackFirst) {
    Qel::SPUtils::SetInt(Qel::UIWood123Panel::SP_FIRST_WOOD, 0);
    auto* panel = Qel::UIManager::Open<Qel::UIWood123Panel>();
    ASSERT_NE(panel, nullptr);
    RunFor(0.5f);
    auto* image = panel->ShowBody->Find<Eng::Image>("mIvRole");
    ASSERT_NE(image, nullptr);
    // One frame of the four: a quarter of the strip's width.
    EXPECT_NEAR(image->uvRect.width, 0.25f, 1e-4f);
    EXPECT_NEAR(image->uvRect.x, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace QelTest
