// The panorama scene root on small scenes of its own: click counts, recipes, locks and the
// leave checks, placing by id, switching scenes and back, the camera's limits, clicks
// while a chapter is over the scene, behind a panel or during the walk, a missing scene.
#include <gtest/gtest.h>

#include "engine/gfx/3d/Camera3D.h"
#include "engine/gfx/3d/SpriteRenderer.h"
#include "engine/gfx/Texture.h"
#include "engine/media/VideoPlayer.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/images/SpriteSheetAnimation.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/SPUtils.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIGuidePanelData.h"
#include "src/core/panels/UIPropPanelData.h"
#include "src/core/panels/UITransitionPanelData.h"
#include "src/data/JPanoramaInfo.h"
#include "src/data/JPanoramaPropInfo.h"
#include "src/explore/panorama/ItemPanoramaProp.h"
#include "src/explore/panorama/PanoramaCamera.h"
#include "src/explore/panorama/PanoramaGameRoot.h"
#include "src/explore/panorama/PanoramaVideoPlayer.h"
#include "tests/src/explore/panorama/PanoramaTestScene.h"

namespace QelTest {
namespace {

using namespace Qel;

// Scene 1501 (360 degrees) and 1502 (flat) of the demo's ids, so the server accepts the
// archived prop 1603. Every prop of 1501 sits straight ahead of the camera.
const char* BASE = R"({
 "scenes": [
  {"sceneid": 1501, "bgimg": "pano/classroom_360.png",
   "prosids": [11, 1603, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 40, 41, 42, 43, 44, 45],
   "activeproids": [19], "needproids": [1603], "extdata": {"clearTipShowProp": 19}},
  {"sceneid": 1502, "bgimg": "pano/archive_2d.png", "prosids": [31, 32], "extdata": {"normal2d": 1}}
 ],
 "proslist": [
  {"proid": 11, "sceneid": 1501, "istool": 1, "title": "钥匙", "position": [-300, 0, 600], "imgw": 100, "imgh": 100},
  {"proid": 1603, "sceneid": 1501, "type": 2, "title": "值日表", "showimg": "prop/roster_big.png",
   "position": [-150, 0, 600], "imgw": 100, "imgh": 100},
  {"proid": 13, "sceneid": 1501, "type": 5, "toproid": 20, "position": [0, 0, 600], "imgw": 100, "imgh": 100},
  {"proid": 14, "sceneid": 1501, "istool": 1, "title": "乙", "position": [150, 0, 600], "imgw": 100, "imgh": 100},
  {"proid": 16, "sceneid": 1501, "istool": 1, "title": "丙", "position": [300, 0, 600], "imgw": 100, "imgh": 100},
  {"proid": 20, "sceneid": 1501, "ishide": 1, "fromproids": [13, 14, 16], "position": [0, 150, 600],
   "imgw": 100, "imgh": 100, "extdata": {"mergeFailTip": "对不上"}},
  {"proid": 15, "sceneid": 1501, "type": 7, "leave": 2, "position": [0, -150, 600], "imgw": 100, "imgh": 100,
   "extdata": {"needproid": 11}},
  {"proid": 17, "sceneid": 1501, "type": 1, "position": [-300, 150, 600], "imgw": 100, "imgh": 100,
   "extdata": {"tip": "第三下", "clickNum": 3}},
  {"proid": 18, "sceneid": 1501, "type": 8, "position": [300, 150, 600], "imgw": 100, "imgh": 100,
   "extdata": {"toproid": 99}},
  {"proid": 21, "sceneid": 1501, "type": 4, "position": [300, -150, 600], "imgw": 100, "imgh": 100,
   "extdata": {"toproid": 99}},
  {"proid": 99, "sceneid": 1501, "position": [150, -150, 600], "imgw": 100, "imgh": 100},
  {"proid": 19, "sceneid": 1501, "ishide": 1, "position": [-150, 150, 600], "imgw": 100, "imgh": 100},
  {"proid": 22, "sceneid": 1501, "type": 16, "position": [-300, -150, 600], "imgw": 100, "imgh": 100,
   "extdata": {"sceneid": 1502}},
  {"proid": 23, "sceneid": 1501, "position": [150, 150, 600], "imgw": 100, "imgh": 100, "extdata": {"isShowTip": 1}},
  {"proid": 40, "sceneid": 1501, "type": 5, "position": [-300, -300, 600], "imgw": 100, "imgh": 100,
   "extdata": {"toproid": 41, "mergeUnDel": 1}},
  {"proid": 41, "sceneid": 1501, "ishide": 1, "fromproids": [40, 42], "position": [0, -300, 600],
   "imgw": 100, "imgh": 100, "extdata": {"mergeUnDelS": 1}},
  {"proid": 42, "sceneid": 1501, "istool": 1, "title": "丁", "position": [300, -300, 600], "imgw": 100, "imgh": 100},
  {"proid": 43, "sceneid": 1501, "type": 13, "position": [150, -300, 600], "imgw": 100, "imgh": 100,
   "extdata": {"finishLeave": 1}},
  {"proid": 44, "sceneid": 1501, "type": 6, "position": [-450, 0, 600], "imgw": 100, "imgh": 100,
   "extdata": {"tip": "挪开了", "toposition": [-450, 150, 600]}},
  {"proid": 45, "sceneid": 1501, "type": 9, "position": [450, 0, 600], "imgw": 100, "imgh": 100,
   "extdata": {"tip": "换掉了", "toproid": 46}},
  {"proid": 46, "sceneid": 1501, "position": [450, 150, 600], "imgw": 100, "imgh": 100},
  {"proid": 31, "sceneid": 1502, "type": 16, "position": [0, 0, 0], "imgw": 200, "imgh": 200, "zindex": 2,
   "extdata": {"sceneid": 1501}},
  {"proid": 32, "sceneid": 1502, "istool": 1, "title": "卡片", "position": [400, 0, 0], "imgw": 200, "imgh": 200}
 ]})";

// Drives the panorama scene root through whole play situations and checks what a player would see.
// SetUp swaps the demo's records for the small BASE set, then each test opens a scene, acts by
// clicking props, tapping toolbar items or calling the root directly, and steps frames before
// reading the result. Results are read as id strings of placed, collected and selected props, as
// the toast text, as log lines, and as the number of FinishExplore events. Tests that click close
// the guide first, because an open panel would take the tap. Toasts and logs stay from earlier
// steps, so the order of actions inside a test matters.
class PanoramaRootTest : public PanoramaTestScene {
protected:
    void SetUp() override {
        PanoramaTestScene::SetUp();
        // Has to follow the base SetUp, which loads the demo's own data and would overwrite these
        // records.
        UseBaseData(BASE);
        mFinish = EventBus::Instance().AddHandler(EventUI::FinishExplore,
                                                  [this](int, const EventBus::Params&) { ++mFinished; });
    }
    void TearDown() override {
        // The handler's lambda holds `this`, so it leaves the bus before the rest of the fixture
        // is taken down.
        EventBus::Instance().RemoveHandler(mFinish);
        PanoramaTestScene::TearDown();
    }
    // Taps the toolbar item of `proid` (its toggle).
    void Select(int proid) {
        // A tap flips the toggle, so a second Select of the same id takes it off again. The return
        // right after the tap ends the walk over the children, and an id without an item fails the
        // test instead of passing silently.
        for (Eng::Node* c : Root()->ContentList->Children())
            if (auto* item = c->GetComponent<ItemPanoramaProp>(); item && item->mPropInfo->proid == proid) {
                ASSERT_TRUE(Tap(c)) << "toolbar item " << proid;
                Step();
                return;
            }
        ADD_FAILURE() << "no toolbar item " << proid;
    }
    // Steps until the scene `sceneId` is on show with the curtain gone and its props placed.
    bool Switched(int sceneId) {
        // Both conditions are needed: the scene id alone could match while the curtain still
        // covers the view and would take the next click. Root() is tested first because it is null
        // once the root has ended itself.
        const bool ok = RunUntil(
            [&] {
                return Root() && Root()->mPanoramaInfo->sceneid == sceneId &&
                       !UIManager::IsOpen(UITransitionPanelData::PanelName);
            },
            4.0f);
        // Runs after a timeout too; the caller learns of that from the returned value, which is
        // taken before the settling.
        SettleScene();
        return ok;
    }
    // The selected ids joined in the toolbar's order, not the order of the taps: with a toolbar of
    // 11,16,14, selecting 14, then 11, then 16 gives "11,16,14".
    std::string Chosen() {
        std::string out;
        for (int id : Root()->GetChooseToolIds()) out += (out.empty() ? "" : ",") + std::to_string(id);
        return out;
    }
    int mFinish = 0;    // bus handle
    int mFinished = 0;  // FinishExplore seen
};

// Fifteen hundred and one is the first scene of a fresh profile, so it gets the guide and not the
// toast; the next scene gets the toast and not the guide.
TEST_F(PanoramaRootTest, TheFirstSceneShowsTheGuideThenEveryPictureTheToastAndHiddenPropsWait) {
    ASSERT_NE(OpenScene(1501), nullptr);
    EXPECT_TRUE(Logged("获取引导图错误"))
        << "the guide panel was opened (the test's assets have no guide picture)";
    EXPECT_NE(ToastText(), "请开始左右滑动探索");
    // The default of 1 is returned when the key was not written, so a 0 proves that the flag was
    // really stored.
    EXPECT_EQ(SPUtils::GetInt("sp_first_panorama", 1), 0);
    // The order is that of `prosids`. Of the listed props 19, 20 and 41 carry `ishide`, while 46
    // and 99 have records but stand in no list, which leaves these sixteen.
    EXPECT_EQ(PlacedIds(), "11,1603,13,14,15,16,17,18,21,22,23,40,42,43,44,45")
        << "ishide props and unlisted ones wait";
    CloseGuide();
    Root()->SwitchPanorama(1502);
    RunFor(1.5f);
    EXPECT_EQ(ToastText(), "请开始左右滑动探索");
    EXPECT_FALSE(UIManager::IsOpen(UIGuidePanelData::PanelName));
}

// Clicks one and two are logged as held back, click three shows the tip, and click four adds no
// further log line, so the count stays at 2.
TEST_F(PanoramaRootTest, APropWithClickNumThreeReactsFromItsThirdClickOn) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    RunFor(3.5f);  // the guide's toast is over
    ASSERT_TRUE(ClickProp(17));
    ASSERT_TRUE(ClickProp(17));
    EXPECT_NE(ToastText(), "第三下");
    EXPECT_EQ(CountLogged("限制点击"), 2);
    ASSERT_TRUE(ClickProp(17));
    EXPECT_EQ(ToastText(), "第三下");
    ASSERT_TRUE(ClickProp(17));
    EXPECT_EQ(CountLogged("限制点击"), 2) << "once it reacted, every click counts";
}

// Prop 20 is made from [13, 14, 16]. Clicking 13 supplies 13 itself, so the selection has to be 14
// and 16. The test tries one of them, then both plus the stray 11, then exactly the two, and the
// first two tries must leave everything in place.
TEST_F(PanoramaRootTest, ARecipeOfThreeWantsExactlyTheOtherTwoSelectedInAnyOrder) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    // Collected in this order the toolbar reads 16 before 14, the reverse of the recipe, so the
    // final merge also shows that order does not count.
    for (int id : {11, 16, 14}) ASSERT_TRUE(ClickProp(id)) << id;
    RunFor(0.5f);
    EXPECT_EQ(ToolbarIds(), "11,16,14");
    // A plain substring search is enough here, because no other id placed at this point contains
    // "14". An id such as 114 in BASE would break it.
    EXPECT_EQ(PlacedIds().find("14"), std::string::npos) << "a toolbar prop leaves the scene";
    Select(14);
    ASSERT_TRUE(ClickProp(13));
    EXPECT_EQ(ToastText(), "对不上") << "one of two";
    EXPECT_EQ(Root()->FindSceneObjByPropID(20), nullptr);
    Select(11);
    Select(16);
    EXPECT_EQ(Chosen(), "11,16,14");
    ASSERT_TRUE(ClickProp(13));
    EXPECT_TRUE(Logged("合并失败：选中的道具数据和需要的道具数量不对")) << "three of two";
    EXPECT_EQ(Root()->FindSceneObjByPropID(20), nullptr);
    Select(11);  // off again
    EXPECT_EQ(Chosen(), "16,14");
    ASSERT_TRUE(ClickProp(13));
    Step();
    EXPECT_NE(Root()->FindSceneObjByPropID(20), nullptr) << "the produced prop is placed";
    EXPECT_EQ(Root()->FindSceneObjByPropID(13), nullptr) << "the clicked prop is used up";
    EXPECT_EQ(ToolbarIds(), "11") << "the selected props are used up";
    EXPECT_TRUE(Root()->mPanelToolbar->ActiveSelf());
    // Removal by id list, without a click, has to hide the bar as well once the last item is gone.
    Root()->RemoveToolbarProp(std::vector<int>{11});
    Step();
    EXPECT_FALSE(Root()->mPanelToolbar->ActiveSelf()) << "an emptied toolbar hides";
}

// The two flags sit on different records: `mergeUnDel` on the clicked prop 40 spares the selected
// 42, and `mergeUnDelS` on the produced prop 41 spares the clicked 40. Without them both would be
// used up, as in the recipe of three.
TEST_F(PanoramaRootTest, MergeUnDelKeepsTheToolbarPropsAndMergeUnDelSTheClickedOne) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    ASSERT_TRUE(ClickProp(42));
    RunFor(0.2f);
    Select(42);
    ASSERT_TRUE(ClickProp(40));
    Step();
    EXPECT_NE(Root()->FindSceneObjByPropID(41), nullptr) << "the recipe [40, 42] is met";
    EXPECT_NE(Root()->FindSceneObjByPropID(40), nullptr) << "mergeUnDelS on the produced prop";
    EXPECT_EQ(ToolbarIds(), "42") << "mergeUnDel on the clicked prop";
}

// Follows two props that change the scene on a click, then leaves and returns to see which changes
// last. A move is kept on the scene object alone, so a rebuilt scene starts from the record again.
TEST_F(PanoramaRootTest, ClickMoveMovesTheObjectNotTheRecordAndReplacePropSwapsThePropForAny) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    ASSERT_TRUE(ClickProp(44));
    EXPECT_EQ(ToastText(), "挪开了");
    RunFor(0.3f);
    const Eng::Vec3 moved = Root()->FindSceneObjByPropID(44)->Transform().LocalPosition();
    // Record positions are a hundred times the scene's units: the `toposition` height of 150
    // becomes 1.5, and the record's own height of 0 is what the last check expects after the
    // return.
    EXPECT_NEAR(moved.y, 1.5f, 1e-3f);
    EXPECT_EQ(Root()->FindPropInfoById(44)->position[1], 0) << "the record keeps its first position";
    ASSERT_TRUE(ClickProp(45));
    Step();
    EXPECT_EQ(ToastText(), "换掉了");
    EXPECT_EQ(Root()->FindSceneObjByPropID(45), nullptr);
    EXPECT_NE(Root()->FindSceneObjByPropID(46), nullptr) << "46 is not listed in the scene, and still placed";
    // Switched away and back, the moved prop is where its record puts it.
    Root()->SwitchPanorama(1502);
    ASSERT_TRUE(Switched(1502));
    Root()->SwitchPanorama(1501);
    ASSERT_TRUE(Switched(1501));
    EXPECT_NEAR(Root()->FindSceneObjByPropID(44)->Transform().LocalPosition().y, 0.0f, 1e-3f);
}

// The same call is made twice with different props, once under the open panel and once after it
// closed, so the panel is the one thing that decides whether the toast appears.
TEST_F(PanoramaRootTest, NoCollectedToastWhileThePropPanelIsOpen) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    // Waits until the earlier toast is gone, so that the text read below can come from the
    // collecting alone.
    RunFor(3.5f);
    Root()->OpenPropPanel(Root()->FindPropInfoById(1603), false);
    Step();
    Root()->AddToolbarList(Root()->FindPropInfoById(14), true);
    Step(2);
    // Searches for the common beginning instead of the full sentence, so a toast about another
    // prop would be caught too.
    EXPECT_EQ(ToastText().find("已收集"), std::string::npos);
    UIManager::Close(UIPropPanelData::PanelName);
    Step();
    Root()->AddToolbarList(Root()->FindPropInfoById(16), true);
    Step(2);
    EXPECT_EQ(ToastText(), "已收集 <b>丙 </b>到工具栏");
}

// Prop 43 carries `finishLeave`. PassFinish is called directly with its record to stand for a
// solved puzzle, while both leave conditions of the scene are still unmet.
TEST_F(PanoramaRootTest, APuzzleWithFinishLeaveLeavesWithoutTheLeaveChecks) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    // This program installs no jigsaw screen: the click says so and nothing follows.
    ASSERT_TRUE(ClickProp(43));
    EXPECT_TRUE(Logged("谜题面板打开失败：UIJigsawPanel"));
    EXPECT_EQ(mFinished, 0);
    // Solved: out at once, although 19 is not revealed and 1603 not archived.
    Root()->PassFinish(Root()->FindPropInfoById(43));
    ASSERT_TRUE(RunUntil([&] { return mFinished == 1; }, 6.0f));
}

// Walks through the lock's answers in the order it checks them: nothing selected, a wrong item,
// the key with prop 19 still hidden, the key with 1603 not archived, and at last the way out. Each
// stage satisfies one more condition, so the steps cannot be reordered.
TEST_F(PanoramaRootTest, ALockWantsItsKeyThenTheRevealedAndArchivedPropsBeforeTheWayOut) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    ASSERT_TRUE(ClickProp(15));
    EXPECT_EQ(ToastText(), "好像缺少了一个物品来开门~");
    ASSERT_TRUE(ClickProp(14));
    ASSERT_TRUE(ClickProp(11));
    RunFor(0.2f);
    Select(14);
    ASSERT_TRUE(ClickProp(15));
    EXPECT_EQ(ToastText(), "该物品好像不能开门~");
    // Item 14 stays selected beside the key. Unlike a recipe, the lock accepts its key among other
    // selected items, and the answer moves on to the leave checks.
    Select(11);
    ASSERT_TRUE(ClickProp(15));
    EXPECT_EQ(ToastText(), "未能离开，是不是还有什么没发现") << "prop 19 is not revealed yet";
    EXPECT_EQ(Chosen(), "14,11") << "nothing is consumed";
    // The last hint marker goes: the clear-tip prop shows up, with its picture queue started.
    ASSERT_TRUE(ClickProp(23));
    Step();
    EXPECT_NE(Root()->FindSceneObjByPropID(19), nullptr);
    ASSERT_TRUE(ClickProp(15));
    EXPECT_EQ(ToastText(), "似乎还有道具没收集到");
    // Archiving: the prop panel asks the server, and the archived prop leaves the scene.
    ASSERT_TRUE(ClickProp(1603));
    // Archiving goes through the game server and needs several frames, hence the wait for the list
    // to grow to one entry before the scene is checked.
    ASSERT_TRUE(RunUntil([&] { return Root()->mFileListProp.size() == 1; }, 5.0f));
    EXPECT_EQ(Root()->FindSceneObjByPropID(1603), nullptr);
    // A prop behind the open panel does not take the click.
    ASSERT_TRUE(UIManager::IsOpen(UIPropPanelData::PanelName));
    RunFor(0.5f);
    // The tap is meant to land on the panel, so cover is allowed here; prop 16 staying out of the
    // toolbar is the proof.
    ASSERT_TRUE(ClickProp(16, true));
    EXPECT_EQ(ToolbarIds(), "14,11");
    UIManager::Close(UIPropPanelData::PanelName);
    Step(2);
    ASSERT_TRUE(ClickProp(15));
    EXPECT_FALSE(Root()->CanMove()) << "walking to the door";
    // The walk takes time before FinishExplore is sent. The extra step after it lets the root's
    // own end show in Root().
    ASSERT_TRUE(RunUntil([&] { return mFinished == 1; }, 6.0f));
    Step();
    EXPECT_EQ(Root(), nullptr) << "the root ends itself";
}

// Props 18 and 21 both name 99, which has a record but is not in the scene's `prosids`. Type 8
// refuses it with a toast and type 4 places it, so the list matters to the first alone.
TEST_F(PanoramaRootTest, AddPropPlacesOnlyListedPropsWhileClickPlacePlacesAnyProp) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    ASSERT_TRUE(ClickProp(18));
    Step();
    EXPECT_EQ(Root()->FindSceneObjByPropID(99), nullptr) << "99 is not in the scene's list";
    EXPECT_EQ(ToastText(), "需要添加的道具信息为空");
    ASSERT_TRUE(ClickProp(21));
    Step();
    EXPECT_NE(Root()->FindSceneObjByPropID(99), nullptr);
}

// Goes 1501, 1502 and back twice. Placed props and toolbars are remembered for each scene, while
// click counts belong to the prop and run on across switches.
TEST_F(PanoramaRootTest, SwitchingAwayAndBackKeepsEachScenesPropsAndToolbarAndSharesClickCounts) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    ASSERT_TRUE(ClickProp(11));
    ASSERT_TRUE(ClickProp(17));
    // Taken after 11 was collected, so the later comparison fails if the return to 1501 puts the
    // collected prop back.
    const std::string placedA = PlacedIds();
    ASSERT_TRUE(ClickProp(22));
    ASSERT_TRUE(Switched(1502));
    EXPECT_EQ(ToolbarIds(), "") << "an unvisited scene starts with an empty toolbar";
    EXPECT_FALSE(Root()->mPanelToolbar->ActiveSelf());
    EXPECT_EQ(PlacedIds(), "31,32");
    ASSERT_TRUE(ClickProp(32));
    ASSERT_TRUE(ClickProp(31));
    ASSERT_TRUE(Switched(1501));
    EXPECT_EQ(PlacedIds(), placedA);
    EXPECT_EQ(ToolbarIds(), "11");
    ASSERT_TRUE(ClickProp(17));
    ASSERT_TRUE(ClickProp(17));
    // One held-back click came before the switch and one after it, and the third reacted. Had the
    // count started anew, all three would be logged.
    EXPECT_EQ(CountLogged("限制点击"), 2) << "the click count went on across the switch";
    Root()->SwitchPanorama(1502);
    ASSERT_TRUE(Switched(1502));
    EXPECT_EQ(ToolbarIds(), "32");
    EXPECT_EQ(PlacedIds(), "31");
    // A scene left with nothing placed shows its initial props again.
    Root()->RemoveSceneProp(31);
    Root()->SwitchPanorama(1501);
    ASSERT_TRUE(Switched(1501));
    Root()->SwitchPanorama(1502);
    ASSERT_TRUE(Switched(1502));
    EXPECT_EQ(PlacedIds(), "31,32");
}

// ClickProp returns true once the tap is sent, even when the root ignores it, so the toolbar text
// is what shows whether a click counted. Each blocked click is repeated after the block ends to
// show that the prop itself was fine.
TEST_F(PanoramaRootTest, ClicksWaitForAChapterOverTheSceneAndForTheWalk) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    Root()->ShowRead(1103);
    ASSERT_TRUE(ClickProp(11));
    EXPECT_EQ(ToolbarIds(), "");
    EventBus::Instance().Send(EventUI::HideReadByPanorama);
    ASSERT_TRUE(ClickProp(11));
    EXPECT_EQ(ToolbarIds(), "11");
    Root()->OnRunScale(Root()->FindPropInfoById(14), nullptr, false);
    ASSERT_TRUE(ClickProp(14));
    EXPECT_EQ(ToolbarIds(), "11");
    RunFor(3.2f);
    auto* cam = Root()->mPanoramaCamera;
    // After the walk the view is back at 60 degrees and the camera may move again; the click that
    // follows depends on both being restored.
    EXPECT_NEAR(cam->mainCamera->fieldOfView, 60.0f, 0.01f);
    EXPECT_TRUE(cam->CanMove());
    ASSERT_TRUE(ClickProp(14));
    EXPECT_EQ(ToolbarIds(), "11,14");
}

// Feeds the camera directly with moves far larger than the range. The first loop passes 1 and
// false, the second 0 and true, so both forms of input are held to the same 30 degrees up and
// down.
TEST_F(PanoramaRootTest, PitchStaysWithinItsRangeAndYawTurnsWithoutLimit) {
    ASSERT_NE(OpenScene(1501), nullptr);
    auto* cam = Root()->mPanoramaCamera;
    cam->BanMove();  // only the calls below move it
    for (int i = 0; i < 50; ++i) cam->ApplyInput(1, false, Eng::Vec2{400, -400}, 1.0f / 60);
    EXPECT_FLOAT_EQ(cam->targetAngles.x, 30.0f) << "finger up: the view turns down to the limit";
    EXPECT_LT(cam->targetAngles.y, -360.0f) << "finger right: the view turns left, on and on";
    for (int i = 0; i < 50; ++i) cam->ApplyInput(0, true, Eng::Vec2{0, 400}, 1.0f / 60);
    EXPECT_FLOAT_EQ(cam->targetAngles.x, -30.0f);
    // The shown angles trail the target ones, so they are checked against the range separately.
    EXPECT_LE(cam->CurrentAngles.x, 30.0f);
    EXPECT_GE(cam->CurrentAngles.x, -30.0f);
}

// Sends a real pointer drag through the event system, unlike the tests that call ApplyInput
// themselves.
TEST_F(PanoramaRootTest, DraggingTheMouseTurnsTheViewSoThePictureFollowsIt) {
    ASSERT_NE(OpenScene(1501), nullptr);
    CloseGuide();
    Eng::Node* cam = Root()->mPanoramaCamera->node();
    Eng::EventSystem& events = app->Events();
    const Eng::Vec2 start = panels->Root().UIToScreen(Eng::Vec2{0, 300});
    events.PointerDown(0, start);
    // Twenty moves of 10 pixels, with a frame after each so that the camera sees the drag as
    // steady movement and not as one jump.
    for (int i = 1; i <= 20; ++i) {
        events.PointerMove(0, Eng::Vec2{start.x + 10.0f * i, start.y});
        Step();
    }
    events.PointerUp(0, Eng::Vec2{start.x + 200, start.y});
    // Gives the smoothed rotation time to reach its target before both are compared.
    RunFor(1.5f);
    // 200 pixels right, 0.1 axis steps per pixel, 3 degrees a step, reversed: 60 degrees left.
    EXPECT_NEAR(Root()->mPanoramaCamera->targetAngles.y, -60.0f, 0.5f);
    EXPECT_NEAR(cam->Transform().LocalRotation().y, -60.0f, 1.0f) << "the view caught up";
    EXPECT_EQ(ToolbarIds(), "") << "a drag is no click";
}

// Pushes the flat picture to one end and then the other, and expects the same distance on each
// side of the middle.
TEST_F(PanoramaRootTest, AFlatScenePansByAtMostHalfThePictureBeyondTheScreen) {
    ASSERT_NE(OpenScene(1502), nullptr);
    auto* cam = Root()->mPanoramaCamera;
    ASSERT_TRUE(cam->isMove);
    auto tex = Root()->mSpriteScene->texture;
    ASSERT_TRUE(tex);
    // The limit grows with the width beyond 1920: a picture 2240 wide would give 320 * 0.0315 =
    // 10.08. A narrower picture would make it negative, which the next check rules out.
    const float a = (tex->Width() - 1920.0f) * 0.0315f;
    ASSERT_GT(a, 1.0f) << "the demo's flat picture is wider than the screen";
    cam->BanMove();
    for (int i = 0; i < 200; ++i) cam->ApplyInput(1, false, Eng::Vec2{-500, 0}, 1.0f / 60);
    EXPECT_NEAR(cam->targetPosition.x, a, 1e-3f);
    // Twice as many steps as before, since the target now crosses the whole range from `a` to
    // `-a`.
    for (int i = 0; i < 400; ++i) cam->ApplyInput(1, false, Eng::Vec2{500, 0}, 1.0f / 60);
    EXPECT_NEAR(cam->targetPosition.x, -a, 1e-3f);
    // The current position approaches the target gradually, hence the wider tolerance.
    EXPECT_NEAR(cam->CurrentPosition.x, -a, 0.05f);
}

// Repeats the start of OpenScene by hand, because that helper passes no callback and runs on for a
// second, by which time the root would be gone.
TEST_F(PanoramaRootTest, AMissingSceneEndsTheExplorationAfterItsToast) {
    bool loaded = false;
    auto made = Eng::TemplateLibrary::Instance().Instantiate(IPanoramaGameRoot::TemplateName,
                                                             panels->Root().Layer(Eng::UILayer::Background));
    ASSERT_TRUE(made.ok());
    mRootNode = made.value();
    Root()->ShowPanel(4242, [&] { loaded = true; });
    // Checked without a frame in between: the loaded callback has to come from within ShowPanel
    // even when the scene has no record, or a caller waiting for it would hang.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(ToastText(), "获取数据失败");
    Step(2);
    EXPECT_EQ(mFinished, 1);
    EXPECT_EQ(Root(), nullptr);
}

// Builds the video node by hand, without a scene root. PanoramaVideoPlayer is handed neither the
// player nor the button, so both have to sit on or under its own node.
TEST_F(PanoramaRootTest, TheSceneVideoPlaysThePackedFileAndLoops) {
    Eng::VideoPlayer::SetDeterministic(true);  // opening is decided within the frame
    Eng::Node* n = panels->Root().Layer(Eng::UILayer::Background)->CreateChild("video");
    auto* player = n->AddComponent<Eng::VideoPlayer>();
    player->playSound = false;
    Eng::Node* button = n->CreateChild("mBtnPlayer");
    button->AddComponent<Eng::Button>();
    auto* video = n->AddComponent<PanoramaVideoPlayer>();
    Step();
    EXPECT_NE(video->Url().find(PanoramaVideoPlayer::VIDEO), std::string::npos);
    ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); }, 5.0f))
        << "the packed scene video " << video->Url() << " prepared " << player->IsPrepared();
    EXPECT_FALSE(button->ActiveSelf()) << "no play button while it plays";
    const double duration = player->Duration();
    // A length of zero would make the wait below too short to pass the end, and the loop check
    // would prove nothing.
    ASSERT_GT(duration, 0.0);
    RunFor(static_cast<float>(duration) + 0.5f);
    EXPECT_TRUE(RunUntil([&] { return player->IsPlaying(); }, 5.0f)) << "prepared and played again";
    EXPECT_FALSE(Logged("视频播放失败"));
    // Destroyed before the switch is set back, which is global and would otherwise carry over into
    // later tests.
    n->Destroy();
    Eng::VideoPlayer::SetDeterministic(false);
}

}  // namespace
}  // namespace QelTest
