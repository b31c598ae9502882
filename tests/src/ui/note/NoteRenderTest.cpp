// The notebook drawn by the real renderer off screen: the chosen role's picture stands out
// in its frame on the paper of the roles spread, and a flip draws the first archive spread.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/SdlBackend.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/Text.h"
#include "engine/ui/book/PageCurlBook.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/GlobalGameData.h"
#include "src/core/UIManager.h"
#include "src/ui/note/UINotePanel.h"
#include "tests/src/ui/HomeTestScene.h"
#include "tests/src/ui/OffscreenScene.h"

namespace QelTest {
namespace {

constexpr int W = 1280, H = 720;  // window pixels

// Mean brightness of a screen rect.
float Brightness(const Eng::Texture& frame, Eng::Rect px) {
    float sum = 0;
    int n = 0;
    // Reads one pixel in four, every second column of every second row, which is plenty for a
    // mean: a rect of 100 by 60 pixels gives 50 x 30 = 1500 samples.
    for (int y = static_cast<int>(px.y); y < static_cast<int>(px.y + px.height); y += 2)
        for (int x = static_cast<int>(px.x); x < static_cast<int>(px.x + px.width); x += 2) {
            // Samples off the frame are neither added nor counted, so a rect that hangs over an
            // edge is averaged over its visible part.
            if (x < 0 || y < 0 || x >= frame.Width() || y >= frame.Height()) continue;
            const Eng::Color c = frame.GetPixel(x, y);
            sum += (c.r + c.g + c.b) / 3;
            ++n;
        }
    // An empty rect, or one wholly off the frame, gives 0 (the same as black) instead of a
    // division by zero.
    return n ? sum / n : 0;
}

class NoteRenderTest : public OffscreenScene<HomeTestScene> {
protected:
    void SetUp() override {
        // A non-empty reason means there is no window to draw in. GTEST_SKIP returns from SetUp,
        // so the scene below is not built and the test counts as skipped, not failed.
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        // Filled before the base SetUp runs, so the names are already there when it builds the
        // scene.
        mStandIns = {"UIReadPanel", "UILoginPanel", "UIHomePanel", "UISettingPanel"};
        HomeTestScene::SetUp();
        ASSERT_NE(LogInNewPlayer(), nullptr);
        ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    }
    Eng::Rect ScreenRect(Eng::Node* n) {
        const Eng::Rect w = n->Transform().WorldRect();
        // Mapping may flip an axis, so either corner can come out as the smaller one. Taking the
        // minimum and the absolute difference keeps the size positive: y values 500 and 200 give y
        // = 200 and height 300.
        const Eng::Vec2 a = app->Root().UIToScreen(w.Min()), b = app->Root().UIToScreen(w.Max());
        return Eng::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }
};

TEST_F(NoteRenderTest, RolesSpreadDrawsTheChosenRoleAndAFlipDrawsTheArchive) {
    auto data = std::make_shared<Qel::UINotePanelData>();
    auto* note = Qel::UIManager::Open<Qel::UINotePanel>(data);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !note->mRoleMap.empty(); }));
    note->ShowRoleList(std::make_shared<std::vector<int>>(std::vector<int>{13801}));
    ASSERT_TRUE(StepUntil([&] { return note->mIvRole->texture != nullptr; }));
    RunFor(0.6f);
    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    // The role's dark picture inside its frame on the pale paper, the details beside it.
    const Eng::Rect pic = ScreenRect(note->mIvRole->node()->Parent());
    const Eng::Rect page = ScreenRect(note->BookPro->papers[1].front.Get());
    EXPECT_LT(Brightness(*frame, pic), 0.6f);
    // A strip of bare paper: from 10 pixels right of the picture to 10 pixels short of the page's
    // right edge (hence the 20), and from 75% to 95% of the page's height.
    EXPECT_GT(Brightness(*frame, Eng::Rect{pic.x + pic.width + 10, page.y + page.height * 0.75f,
                                           page.x + page.width - pic.x - pic.width - 20, page.height * 0.2f}),
              0.8f);

    ASSERT_TRUE(Tap(note->mBtnRightPage->node()));
    RunFor(1.0f);
    // One flip turns one paper, so the open spread is now the back of paper 1 beside the front of
    // paper 2; both must be active below.
    ASSERT_EQ(note->BookPro->CurrentPaper(), 2);
    ASSERT_TRUE(StepUntil([&] { return !note->mPropList.empty(); }));
    RunFor(0.3f);
    EXPECT_TRUE(note->BookPro->papers[1].back->ActiveInHierarchy());
    EXPECT_TRUE(note->BookPro->papers[2].front->ActiveInHierarchy());
}

}  // namespace
}  // namespace QelTest
