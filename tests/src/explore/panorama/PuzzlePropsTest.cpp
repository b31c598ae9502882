// The four puzzle props of the panorama open their puzzle screens with the prop's data,
// and what the screens report back runs the follow-up: the code lock keeps or removes its
// prop, hands over its key and places what it reveals; the chess pictures place a prop when
// closed; the jigsaw shows its big picture and hands its prop to the toolbar; the clear
// puzzle with finishLeave ends the exploration. Real puzzle screens, the demo's pictures,
// the real game server.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIPropPanelData.h"
#include "src/explore/UIClearPanel.h"
#include "src/explore/UIPassPanel.h"
#include "src/explore/panorama/PanoramaGameRoot.h"
#include "src/games/InstallGames.h"
#include "src/games/chess/UIChessPanel.h"
#include "src/games/jigsaw/UIJigsawPanel.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "tests/src/explore/panorama/PanoramaTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;

// Scene 1501 of the demo's ids with its puzzle props straight ahead of the camera, and the
// demo's puzzle pictures.
const char* BASE = R"({
 "scenes": [
  {"sceneid": 1501, "bgimg": "pano/classroom_360.png", "prosids": [1619, 1609, 1620, 1621, 1626, 1610, 1611, 1622, 1625]}
 ],
 "proslist": [
  {"proid": 1619, "sceneid": 1501, "type": 12, "position": [-300, 0, 600], "imgw": 100, "imgh": 100,
   "extdata": {"finishAddPropId": 1625, "picsounds": [
     {"img": "puzzle/timetable1.png", "sound": "sound/bell_short.ogg"},
     {"img": "puzzle/timetable2.png", "sound": "sound/bell_short.ogg"},
     {"img": "puzzle/timetable3.png", "sound": "sound/bell_short.ogg"}]}},
  {"proid": 1609, "sceneid": 1501, "type": 13, "title": "拼好的合影", "showimg": "puzzle/photo_whole.png",
   "position": [-150, 0, 600], "imgw": 100, "imgh": 100,
   "extdata": {"finishShowRead": 1, "toToolProid": 1610,
               "picsounds": [{"img": "puzzle/photo_whole.png", "sound": "sound/paper.ogg"}]}},
  {"proid": 1620, "sceneid": 1501, "type": 14, "showimg": "puzzle/window_clear.png",
   "position": [0, 0, 600], "imgw": 100, "imgh": 100, "extdata": {"finishLeave": 1, "finishRemovePropId": 1611}},
  {"proid": 1621, "sceneid": 1501, "type": 15, "position": [150, 0, 600], "imgw": 100, "imgh": 100,
   "extdata": {"pass": "1217", "passtip": "她没有回家的那一天。", "passUnDel": 1, "toToolProid": 1622}},
  {"proid": 1626, "sceneid": 1501, "type": 15, "position": [300, 0, 600], "imgw": 100, "imgh": 100,
   "extdata": {"pass": "42", "finishRemovePropId": 1611}},
  {"proid": 1610, "sceneid": 1501, "title": "完整的合影", "ishide": 1, "position": [0, 150, 600], "imgw": 100, "imgh": 100},
  {"proid": 1611, "sceneid": 1501, "position": [0, -150, 600], "imgw": 100, "imgh": 100},
  {"proid": 1622, "sceneid": 1501, "title": "后门钥匙", "ishide": 1, "position": [150, 150, 600], "imgw": 100, "imgh": 100},
  {"proid": 1625, "sceneid": 1501, "ishide": 1, "position": [-300, 150, 600], "imgw": 100, "imgh": 100}
 ]})";

bool Has(const std::string& ids, int id) {
    const std::string s = "," + ids + ",";
    return s.find("," + std::to_string(id) + ",") != std::string::npos;
}

class PuzzlePropsTest : public PanoramaTestScene {
protected:
    void SetUp() override {
        PanoramaTestScene::SetUp();
        InstallGames();
        UseBaseData(BASE);
        mFinish = EventBus::Instance().AddHandler(EventUI::FinishExplore,
                                                  [this](int, const EventBus::Params&) { ++mFinished; });
        ASSERT_NE(OpenScene(1501), nullptr);
        CloseGuide();
    }
    void TearDown() override {
        EventBus::Instance().RemoveHandler(mFinish);
        PanoramaTestScene::TearDown();
    }
    // Clicks `proid` and answers the puzzle screen it must open.
    template <class Panel>
    Panel* OpenByClick(int proid) {
        if (!ClickProp(proid)) return nullptr;
        RunFor(0.5f);
        auto* panel = UIManager::GetPanel<Panel>();
        EXPECT_NE(panel, nullptr) << "prop " << proid << " opened no " << Panel::Name;
        return panel;
    }
    int mFinish = 0;    // bus handle
    int mFinished = 0;  // FinishExplore seen
};

TEST_F(PuzzlePropsTest, TheCodeLockKeepsOrRemovesItsPropHandsOverItsKeyAndRunsTheFinishRule) {
    struct Case {
        int proid;
        std::string code;
        std::string tip;  // the prompt shown
        bool kept;        // passUnDel
        int toToolbar;    // toToolProid, 0 for none
        bool removes1611;
    } cases[] = {
        {1621, "1217", "她没有回家的那一天。", true, 1622, false},
        {1626, "42", UIPassPanel::DEFAULT_TIP, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proid);
        auto* pass = OpenByClick<UIPassPanel>(c.proid);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->PassNum, static_cast<int>(c.code.size()));
        EXPECT_EQ(pass->mTvTip->GetText(), c.tip);
        // A wrong code changes nothing.
        pass->OnPassChanged(std::string(c.code.size(), '9'));
        RunFor(1.2f);
        EXPECT_TRUE(Has(PlacedIds(), c.proid));
        EXPECT_TRUE(Has(PlacedIds(), 1611));
        pass->mIpPass->SetText(c.code);
        RunFor(0.5f);
        EXPECT_FALSE(UIManager::IsOpen(UIPassPanel::Name));
        EXPECT_EQ(Has(PlacedIds(), c.proid), c.kept) << PlacedIds();
        EXPECT_EQ(Has(PlacedIds(), 1611), !c.removes1611) << PlacedIds();
        if (c.toToolbar) {
            EXPECT_TRUE(Has(ToolbarIds(), c.toToolbar)) << ToolbarIds();
        }
    }
    EXPECT_EQ(mFinished, 0);
}

TEST_F(PuzzlePropsTest, TheChessPicturesGetThePropsPicturesAndPlaceItsPropWhenClosed) {
    auto* chess = OpenByClick<UIChessPanel>(1619);
    ASSERT_NE(chess, nullptr);
    ASSERT_EQ(chess->mData().PicSounds.size(), 3u);
    EXPECT_EQ(chess->mData().PicSounds[2]->img, "puzzle/timetable3.png");
    EXPECT_FALSE(Has(PlacedIds(), 1625));
    ASSERT_TRUE(Tap(chess->mBtnClose->node()));
    RunFor(1.0f);
    EXPECT_FALSE(UIManager::IsOpen(UIChessPanel::Name));
    EXPECT_TRUE(Has(PlacedIds(), 1625)) << PlacedIds();
    EXPECT_EQ(mFinished, 0);
}

TEST_F(PuzzlePropsTest, ASkippedJigsawShowsItsBigPictureAndHandsItsPropToTheToolbar) {
    auto* jigsaw = OpenByClick<UIJigsawPanel>(1609);
    ASSERT_NE(jigsaw, nullptr);
    // Closing gives up: nothing follows.
    ASSERT_TRUE(Tap(jigsaw->mBtnClose->node()));
    RunFor(0.5f);
    EXPECT_EQ(ToolbarIds(), "");
    jigsaw = OpenByClick<UIJigsawPanel>(1609);
    ASSERT_NE(jigsaw, nullptr);
    Eng::Time::Advance(UIJigsawPanel::SKIP_SECONDS + 1);
    RunFor(1.1f);
    ASSERT_TRUE(jigsaw->mBtnJump->node()->ActiveSelf());
    ASSERT_TRUE(Tap(jigsaw->mBtnJump->node()));
    Step();
    auto* popup = UIManager::GetPanel<UIPopupCommon>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(Tap(popup->BtnSure->node()));
    RunFor(0.5f);
    EXPECT_FALSE(UIManager::IsOpen(UIJigsawPanel::Name));
    EXPECT_TRUE(UIManager::IsOpen(UIPropPanelData::PanelName));
    EXPECT_EQ(ToolbarIds(), "1610");
}

TEST_F(PuzzlePropsTest, AClearedWindowWithFinishLeaveEndsTheExplorationWhenClosed) {
    auto* clear = OpenByClick<UIClearPanel>(1620);
    ASSERT_NE(clear, nullptr);
    // Closed while still fogged: nothing follows.
    ASSERT_TRUE(Tap(clear->mBtnClose->node()));
    RunFor(0.5f);
    EXPECT_EQ(mFinished, 0);
    clear = OpenByClick<UIClearPanel>(1620);
    ASSERT_NE(clear, nullptr);
    // Rubbed sharp, then closed.
    for (int i = 0; i < 40 && !clear->mDone; ++i) {
        ASSERT_TRUE(Tap(clear->mBtnReduce->node()));
        RunFor(0.3f);
    }
    ASSERT_TRUE(clear->mDone);
    ASSERT_TRUE(Tap(clear->mBtnClose->node()));
    ASSERT_TRUE(RunUntil([&] { return mFinished == 1; }, 6.0f));
}

}  // namespace
}  // namespace QelTest
