// The demo's exploration chapters played from reading: the panorama item opens the real
// scene root behind the curtain, the player looks and clicks through the event system,
// and reading goes on after the panorama item once the exploration ends.
#include <gtest/gtest.h>

#include "engine/gfx/3d/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/panels/UIPanel.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIReadPanelData.h"
#include "src/core/panels/UITransitionPanelData.h"
#include "src/data/JPanoramaInfo.h"
#include "src/data/JStartRead.h"
#include "src/data/RecordJson.h"
#include "src/explore/panorama/PanoramaGameRoot.h"
#include "src/reading/PanelCont.h"
#include "src/reading/UIReadPanel.h"
#include "tests/src/explore/panorama/PanoramaTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;

class PanoramaReadingTest : public PanoramaTestScene {
protected:
    // Opens reading at the start of `chapterId` and reads on until the panorama opened.
    UIReadPanel* ReadIntoPanorama(int chapterId) {
        auto parsed = RecordJson::FromJson<JStartRead>(R"({"showinfo":{"chapterid":)" +
                                                       std::to_string(chapterId) + R"(,"conid":0}})");
        EXPECT_TRUE(parsed.ok());
        auto start = std::make_shared<JStartRead>(std::move(parsed).value());
        auto data = std::make_shared<UIReadPanelData>();
        data->ReadInfo = start;
        auto* panel = dynamic_cast<UIReadPanel*>(panels->Open(UIReadPanel::Name, data));
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        for (int i = 0; i < 600 && !panel->IsPanoramaMode(); ++i) {
            // The panorama item waits for its curtain; a story picture or video over the
            // reading screen is closed by its own button once that shows.
            if (panel->mCurrCont && panel->mCurrCont->type == eConType::Panorama) {
                RunFor(0.1f);
                continue;
            }
            Eng::UIPanel* over = UIManager::GetPanel("UIVideoPanel");
            if (!over) over = UIManager::GetPanel("UIPicturePanel");
            if (over) {
                Eng::Node* close = over->node()->Find("mBtnClose");
                if (close && close->ActiveInHierarchy()) Tap(close);
                RunFor(0.2f);
                continue;
            }
            TapNext();
        }
        EXPECT_TRUE(panel->IsPanoramaMode());
        mRootNode = panels->Root().Layer(Eng::UILayer::Background)->Find(IPanoramaGameRoot::TemplateName);
        return panel;
    }
    bool CurtainUp() { return !UIManager::IsOpen(UITransitionPanelData::PanelName); }
};

TEST_F(PanoramaReadingTest, TheClassroomLeadsThroughTheArchiveDoorBackToReadingAfterThePanorama) {
    PanelCont::TextSpeed = 1;
    UIReadPanel* panel = ReadIntoPanorama(1102);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(Root(), nullptr);
    const int resumeAt = panel->mPanoramaConId;
    ASSERT_TRUE(RunUntil([&] { return CurtainUp(); }, 5.0f)) << "the curtain lifts once the picture is in";
    EXPECT_EQ(Root()->mPanoramaInfo->sceneid, 1501);
    EXPECT_FALSE(Root()->Is2D());
    EXPECT_TRUE(Root()->mSpherePanorama->texture != nullptr);
    SettleScene();
    CloseGuide();
    // The little door behind the blackboard takes three clicks.
    ASSERT_TRUE(ClickProp(1623));
    ASSERT_TRUE(ClickProp(1623));
    RunFor(0.5f);
    EXPECT_EQ(Root()->mPanoramaInfo->sceneid, 1501);
    ASSERT_TRUE(ClickProp(1623));
    ASSERT_TRUE(RunUntil([&] { return Root()->mPanoramaInfo->sceneid == 1502 && CurtainUp(); }, 5.0f));
    EXPECT_TRUE(Root()->Is2D());
    SettleScene();
    EXPECT_EQ(ToastText(), "请开始左右滑动探索");
    // The archive's door out: its tip, the walk, the curtain, and reading again.
    ASSERT_TRUE(ClickProp(1635));
    EXPECT_EQ(ToastText(), "门外传来了钟声。");
    ASSERT_TRUE(RunUntil([&] { return !panel->IsPanoramaMode(); }, 8.0f));
    Step();
    EXPECT_EQ(Root(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return panel->mCurrCont && panel->mCurrCont->conid >= resumeAt; }, 5.0f));
    EXPECT_TRUE(TapUntilShown("后门开了。门外站着一个穿冬季校服的女孩。"));
}

TEST_F(PanoramaReadingTest, TheArchiveOfTheThirdChapterIsLeftThroughItsDoor) {
    PanelCont::TextSpeed = 1;
    UIReadPanel* panel = ReadIntoPanorama(1103);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Root() && CurtainUp(); }, 5.0f));
    EXPECT_EQ(Root()->mPanoramaInfo->sceneid, 1502);
    SettleScene();
    CloseGuide();
    ASSERT_TRUE(ClickProp(1635));
    ASSERT_TRUE(RunUntil([&] { return !panel->IsPanoramaMode(); }, 8.0f));
}

}  // namespace
}  // namespace QelTest
