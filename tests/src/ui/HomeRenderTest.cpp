// The home screen and the chapter list drawn by the real renderer off screen against the
// game server: the menu reads on its darkened side of the key picture, the opened card
// shows its cover in colour while the closed ones are grey. The frames are saved as
// home_screen.png, chapter_list.png and chapter_desc.png in the working directory for a
// look by eye.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/app/SdlBackend.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/GlobalGameData.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/net/Api.h"
#include "src/ui/chapter/ItemChapter.h"
#include "src/ui/chapter/UIChapterDescPanel.h"
#include "src/ui/chapter/UIChapterListPanel.h"
#include "src/ui/home/UIHomePanel.h"
#include "tests/src/ui/HomeTestScene.h"
#include "tests/src/ui/OffscreenScene.h"

namespace QelTest {
namespace {

constexpr int W = 1280, H = 720;  // window pixels

// Spread between the largest and the smallest channel, averaged over a screen rect.
float Saturation(const Eng::Texture& frame, Eng::Rect px) {
    float sum = 0;
    int n = 0;
    for (int y = static_cast<int>(px.y); y < static_cast<int>(px.y + px.height); y += 2)
        for (int x = static_cast<int>(px.x); x < static_cast<int>(px.x + px.width); x += 2) {
            const Eng::Color c = frame.GetPixel(x, y);
            sum += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
            ++n;
        }
    return n ? sum / n : 0;
}

class HomeRenderTest : public QelTest::OffscreenScene<HomeTestScene> {
protected:
    void SetUp() override {
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        HomeTestScene::SetUp();
    }
    // The screen rect (pixels, top-left origin) of a node.
    Eng::Rect ScreenRect(Eng::Node* n) {
        const Eng::Rect w = n->Transform().WorldRect();
        const Eng::Vec2 a = app->Root().UIToScreen(w.Min()), b = app->Root().UIToScreen(w.Max());
        return Eng::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }
};

TEST_F(HomeRenderTest, HomeMenuAndChapterCardsDrawInTheNightTheme) {
    auto* home = EnterHome();
    ASSERT_NE(home, nullptr);
    RunFor(0.5f);
    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(backend->SaveScreenshot(app->Root(), "home_screen.png").ok());
    // The start button's gold label stands out of its dark plate.
    const Eng::Rect start = ScreenRect(home->mBtnStart->node());
    EXPECT_GT(Saturation(*frame, start), 0.03f);

    ASSERT_TRUE(CallServer(Qel::Api::StartRead));
    auto data = std::make_shared<Qel::UIChapterListPanelData>();
    data->FromHome = true;
    auto* list = Qel::UIManager::Open<Qel::UIChapterListPanel>(data);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(StepUntil([&] { return list->Items().size() == 3; }));
    ASSERT_TRUE(StepUntil([&] { return list->Items()[0]->mIvChapterPic->texture != nullptr; }));
    RunFor(0.6f);
    auto cards = backend->Capture(app->Root());
    ASSERT_NE(cards, nullptr);
    EXPECT_TRUE(backend->SaveScreenshot(app->Root(), "chapter_list.png").ok());
    const float open = Saturation(*cards, ScreenRect(list->Items()[0]->mIvChapterPic->node()));
    const float closed = Saturation(*cards, ScreenRect(list->Items()[1]->mIvChapterPic->node()));
    EXPECT_GT(open, closed * 1.5f) << open << " vs " << closed;

    // The description of the opened chapter on its blurred copy of the list.
    list->Items()[0]->mBtnDesc->onClick->Invoke();
    auto* desc = Qel::UIManager::GetPanel<Qel::UIChapterDescPanel>();
    ASSERT_NE(desc, nullptr);
    ASSERT_TRUE(StepUntil([&] { return desc->blur_bg_rt != nullptr; }));
    RunFor(0.5f);
    EXPECT_TRUE(backend->SaveScreenshot(app->Root(), "chapter_desc.png").ok());
}

}  // namespace
}  // namespace QelTest
