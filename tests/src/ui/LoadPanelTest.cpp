// The image-loading panel base: pictures loaded in list order, holes and failures, the
// one toast for failed loads, sounds, and the loader released when the panel closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "src/core/UIManager.h"
#include "src/core/shell/UILoadPanel.h"
#include "src/res/framework/ResLoader.h"
#include "src/res/framework/ResMgr.h"
#include "src/ui/popups/UIToast.h"
#include "tests/src/ui/UITestScene.h"

namespace {

using namespace Qel;

// Drives a bare load panel through LoadImage and PlaySound and checks what the caller, the log and
// the toast get to see. The fixture opens a fresh panel for each test, and Load turns the
// asynchronous call into a plain one by stepping frames until the callback has run. Pictures are
// written into the downloaded files first, so a name without a file is a failed load. The last
// test closes the panel with a load still pending and checks that the resource counts drop back.
class UITestLoadPanel : public UILoadPanel {
public:
    static constexpr const char* Name = "UITestLoadPanel";
};

class LoadPanelTest : public QelTest::UITestScene {
protected:
    void SetUp() override {
        UITestScene::SetUp();
        UIManager::Register<UITestLoadPanel>();
        panel = UIManager::Open<UITestLoadPanel>();
        ASSERT_NE(panel, nullptr);
    }
    // Loads `list` and steps until the callback ran (or a couple of seconds passed).
    std::vector<std::shared_ptr<Eng::Texture>> Load(const std::vector<std::string>& list) {
        // Counts this load alone: the loop below waits on it, and a test that then expects 1
        // proves the callback ran exactly once.
        calls = 0;
        std::vector<std::shared_ptr<Eng::Texture>> got;
        panel->LoadImage(list, [&](UILoadPanel::Textures t) {
            ++calls;
            got = std::move(t);
        });
        // Stops at the first callback. If none comes, the limit ends the wait and calls stays 0,
        // so the test fails instead of hanging.
        for (int i = 0; i < 120 && calls == 0; ++i) Step();
        // Gives a second callback or a late toast the time to show up before the test checks for
        // them.
        Step(3);
        return got;
    }
    bool ToastShown() { return UIManager::GetPanel<UIToast>() != nullptr; }

    UITestLoadPanel* panel = nullptr;
    int calls = 0;
};

TEST_F(LoadPanelTest, EmptyNameInTheMiddleLeavesItsSlotEmptyWithoutAToast) {
    // The two widths differ, so 8 in slot 0 and 2 in slot 2 prove that the hole did not shift the
    // pictures.
    WriteDownloadedPng("pic/a.png", 8, 4);
    WriteDownloadedPng("pic/c.png", 2, 2);
    auto got = Load({"pic/a.png", "", "pic/c.png"});
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(got.size(), 3u);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0]->Width(), 8);
    EXPECT_EQ(got[1], nullptr);
    ASSERT_NE(got[2], nullptr);
    EXPECT_EQ(got[2]->Width(), 2);
    EXPECT_TRUE(Logged("有图片,图片地址为空，索引：1"));
    EXPECT_FALSE(ToastShown());
}

TEST_F(LoadPanelTest, FailedLoadsGiveOneToastAndTheCallerStillGetsTheArray) {
    WriteDownloadedPng("pic/a.png", 8, 4);
    auto got = Load({"pic/missing1.png", "pic/a.png", "pic/missing2.png"});
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], nullptr);
    EXPECT_NE(got[1], nullptr);
    EXPECT_EQ(got[2], nullptr);
    EXPECT_TRUE(Logged("图片加载失败:texture:pic/missing1.png"));
    EXPECT_TRUE(Logged("图片加载失败:texture:pic/missing2.png"));
    auto* toast = UIManager::GetPanel<UIToast>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(TextOf(toast->node(), "TvContent"), UILoadPanel::LOAD_FAILED_TOAST);
}

TEST_F(LoadPanelTest, EmptyListCallsBackAtOnceAndANameListedTwiceFillsBothSlots) {
    int empties = 0;
    panel->LoadImage({}, [&](UILoadPanel::Textures t) {
        ++empties;
        EXPECT_TRUE(t.empty());
    });
    // Checked without stepping a frame, so the callback has to run inside LoadImage itself.
    EXPECT_EQ(empties, 1);

    WriteDownloadedPng("pic/a.png", 8, 4);
    auto got = Load({"pic/a.png", "pic/a.png"});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0], nullptr);
    EXPECT_EQ(got[1], got[0]);
    EXPECT_FALSE(ToastShown());
}

TEST_F(LoadPanelTest, SoundThatCannotLoadIsOnlyLogged) {
    panel->PlaySound("");
    Step(5);
    // The bare prefix matches a failure line for whatever sound, so this must come before the
    // missing file is played.
    EXPECT_FALSE(Logged("音效加载失败："));
    panel->PlaySound("Sound/nowhere.wav");
    for (int i = 0; i < 60 && !Logged("音效加载失败：Sound/nowhere.wav"); ++i) Step();
    EXPECT_TRUE(Logged("音效加载失败：Sound/nowhere.wav"));
    EXPECT_FALSE(ToastShown());
}

TEST_F(LoadPanelTest, ClosingReleasesTheLoaderAndDropsPendingCallbacks) {
    WriteDownloadedPng("pic/a.png", 8, 4);
    Load({"pic/a.png"});
    // Proves that something is held now; without it the zero after closing would mean nothing.
    EXPECT_GT(ResMgr::Instance().LiveCount(), 0);
    // Read while the panel is open and its loader is in use; closing must hand exactly that one
    // back to the pool.
    const int freeBefore = ResLoader::PoolFreeCount();
    int late = 0;
    WriteDownloadedPng("pic/b.png", 8, 4);
    // No frame is stepped between this load and the close, so its callback is still due when the
    // panel goes.
    panel->LoadImage({"pic/b.png"}, [&](UILoadPanel::Textures) { ++late; });
    UIManager::Close(panel);
    Step(10);
    EXPECT_EQ(late, 0) << "a closed panel was called back";
    EXPECT_EQ(ResMgr::Instance().LiveCount(), 0) << "the closed panel still holds pictures";
    EXPECT_EQ(ResLoader::PoolFreeCount(), freeBefore + 1);
}

}  // namespace
