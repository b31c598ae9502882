// The login and ad panels drawn by the real renderer off screen (SDL backend, offscreen
// driver): the account form sits on a blurred, dimmed copy of the screen behind it; the
// ad's progress bar fills as it plays. Both frames are saved in the working directory
// (login_over_blur.png, ad_panel.png) for a look by eye.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/app/SdlBackend.h"
#include "engine/core/ThreadPool.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/Image.h"
#include "src/core/GromoreUtils.h"
#include "src/core/UIBasePanel.h"
#include "src/core/UIManager.h"
#include "src/platform/desktop/DesktopRewardVideoSdk.h"
#include "src/platform/desktop/UIAdPanel.h"
#include "src/platform/login/UILoginPanel.h"
#include "src/platform/sdk/PlatformSdk.h"
#include "tests/src/platform/PlatformTestScene.h"
#include "tests/src/ui/OffscreenScene.h"

namespace {

constexpr int W = 640, H = 360;  // window pixels
const Eng::Color HOME_RED{0.7f, 0.1f, 0.1f, 1};

class UITestRedPanel : public Qel::UIBasePanel {
public:
    static constexpr const char* Name = "UITestRedPanel";
    void OnInit(std::shared_ptr<Eng::UIPanelData>) override {
        node()->AddComponent<Eng::Image>()->color = HOME_RED;
    }
};

class PlatformRenderTest : public QelTest::OffscreenScene<QelTest::PlatformTestScene> {
protected:
    void SetUp() override {
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        PlatformTestScene::SetUp();
        Qel::UIManager::Register<UITestRedPanel>();
    }
};

TEST_F(PlatformRenderTest, TheLoginFormSitsOnADimmedBlurredCopyOfTheScreen) {
    ASSERT_NE(Qel::UIManager::Open<UITestRedPanel>(), nullptr);
    Step(2);
    ASSERT_NE(Qel::UIManager::Open<Platform::UILoginPanel>(), nullptr);
    RunFor(0.6f);  // the copy, then the fade
    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    const Eng::Color corner = frame->GetPixel(10, 10);
    EXPECT_GT(corner.r, corner.g + 0.15f) << "the red screen behind shows through";
    EXPECT_LT(corner.r, HOME_RED.r - 0.1f) << "dimmed";
    const Eng::Color box = frame->GetPixel(W / 2, H / 2 + 50);
    EXPECT_LT(box.r, 0.2f) << "the form's dark panel covers the middle";
    EXPECT_NEAR(box.r, box.b, 0.08f);
    EXPECT_TRUE(backend->SaveScreenshot(app->Root(), "login_over_blur.png").ok());
}

TEST_F(PlatformRenderTest, TheAdsProgressBarFillsAsItPlays) {
    auto video =
        std::static_pointer_cast<Platform::DesktopRewardVideoSdk>(Platform::PlatformSdk::Get().RewardVideo);
    video->playSeconds = 2.0f;
    auto info = std::make_shared<Qel::GroMoreInfo>();
    Qel::GromoreUtils::Instance().LoadAd("ch1", info);
    Eng::ThreadPool::Instance().WaitIdle(5);
    ASSERT_TRUE(RunUntil([] { return Qel::UIManager::GetPanel<Platform::UIAdPanel>() != nullptr; }));
    // The bar's right end in window pixels: the bar is 1280 of 1920 units wide, centred, 180 units up.
    const int barY = H - static_cast<int>((180 + 6) * H / 1080.0f);
    const int rightEnd = W / 2 + static_cast<int>(600 * H / 1080.0f);
    const int leftEnd = W / 2 - static_cast<int>(600 * H / 1080.0f);
    RunFor(1.0f);
    auto half = backend->Capture(app->Root());
    ASSERT_NE(half, nullptr);
    const Eng::Color playedHalf = half->GetPixel(leftEnd, barY), unplayed = half->GetPixel(rightEnd, barY);
    EXPECT_GT(playedHalf.r, unplayed.r + 0.2f) << "played part in gold, the rest grey";
    ASSERT_TRUE(RunUntil([] { return Qel::UIManager::GetPanel<Platform::UIAdPanel>()->Completed(); }));
    Step(2);
    auto full = backend->Capture(app->Root());
    ASSERT_NE(full, nullptr);
    EXPECT_GT(full->GetPixel(rightEnd, barY).r, unplayed.r + 0.2f) << "full when watched to the end";
    EXPECT_EQ(TextOf(Qel::UIManager::GetPanel<Platform::UIAdPanel>()->node(), "TvCountdown"),
              "奖励已获得，可关闭广告");
    EXPECT_TRUE(backend->SaveScreenshot(app->Root(), "ad_panel.png").ok());
}

}  // namespace
