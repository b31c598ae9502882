// A collected prop's slot in the notebook's archive opens the prop panel with its picture,
// name and text, without asking the server to archive it again; a locked slot opens
// nothing. The real game server, the real prop panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/book/PageCurlBook.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/GlobalGameData.h"
#include "src/core/UIManager.h"
#include "src/explore/panorama/InstallPanorama.h"
#include "src/explore/panorama/UIPropPanel.h"
#include "src/net/Api.h"
#include "src/ui/note/ItemBookProp.h"
#include "src/ui/note/NotePropPageBack.h"
#include "src/ui/note/UINotePanel.h"
#include "tests/src/ui/HomeTestScene.h"

namespace QelTest {
namespace {

using Qel::UINotePanel;

class NoteArchiveTest : public HomeTestScene {
protected:
    void SetUp() override {
        mStandIns = {"UIReadPanel", "UILoginPanel", "UIHomePanel", "UISettingPanel"};
        HomeTestScene::SetUp();
        Qel::InstallPanorama();
        ASSERT_NE(LogInNewPlayer(), nullptr);
        ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    }
    // The slot of the first archive page at `index`.
    static Qel::ItemBookProp* Slot(UINotePanel* note, int index) {
        auto* back = note->BookPro->papers[1].back->GetComponent<Qel::NotePropPageBack>();
        if (!back || !back->PanelProp || index >= static_cast<int>(back->PanelProp->Children().size()))
            return nullptr;
        return back->PanelProp->Children()[index]->GetComponent<Qel::ItemBookProp>();
    }
};

TEST_F(NoteArchiveTest, ACollectedPropsSlotOpensThePropPanelWithoutCollectingAgain) {
    // The roster of the classroom, archived as the exploration does.
    ASSERT_TRUE(CallServer(Qel::Api::StartRead));
    ASSERT_TRUE(CallServer(Qel::Api::CMD_COLLECT_PROP, {{"sceneid", "1501"}, {"proid", "1603"}}));
    const size_t collects = mNet->Of(Qel::Api::CMD_COLLECT_PROP).size();
    auto data = std::make_shared<Qel::UINotePanelData>();
    data->ShowRole = false;
    auto* note = Qel::UIManager::Open<UINotePanel>(data);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !note->mPropList.empty(); }));
    RunFor(0.3f);
    Qel::ItemBookProp* roster = Slot(note, 0);
    Qel::ItemBookProp* locked = Slot(note, 1);
    ASSERT_TRUE(roster && roster->Info());
    ASSERT_EQ(roster->Info()->proid, 1603);
    ASSERT_TRUE(locked && !locked->Info());

    // A locked slot: nothing opens.
    Tap(locked->mBtnThis->node());
    RunFor(0.3f);
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIPropPanel::Name));

    ASSERT_TRUE(Tap(roster->mBtnThis->node()));
    RunFor(0.5f);
    auto* panel = Qel::UIManager::GetPanel<Qel::UIPropPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->mData().propInfo->proid, 1603);
    EXPECT_FALSE(panel->mData().CanCollect);
    EXPECT_EQ(panel->mTvName->GetText(), "值日表");
    EXPECT_EQ(panel->mTvIntro->GetText(), "十二月十七日那一格，写着苏晚的名字，又被人用力划掉。");
    EXPECT_EQ(mNet->Of(Qel::Api::CMD_COLLECT_PROP).size(), collects);
    EXPECT_FALSE(panel->PanelUnlock->ActiveSelf());
}

}  // namespace
}  // namespace QelTest
