// The notebook: the roles spread from the server's unlocked roles (names as on the name
// plate, locked roles as "???"), no unlocked roles, the archive from the server and the
// papers added for 5, 30, 36 and 40 collected props, the page buttons and back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/book/PageCurlBook.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/core/GlobalGameData.h"
#include "src/core/UIManager.h"
#include "src/data/JRoleName.h"
#include "src/data/JUserData.h"
#include "src/net/Api.h"
#include "src/ui/note/ItemBookProp.h"
#include "src/ui/note/ItemNoteBookRole.h"
#include "src/ui/note/NotePropPageBack.h"
#include "src/ui/note/UINotePanel.h"
#include "tests/src/ui/HomeTestScene.h"

namespace QelTest {
namespace {

using Qel::UINotePanel;

class NotePanelTest : public HomeTestScene {
protected:
    void SetUp() override {
        mStandIns = {"UIReadPanel", "UILoginPanel", "UIHomePanel", "UISettingPanel"};
        HomeTestScene::SetUp();
        ASSERT_NE(LogInNewPlayer(), nullptr);
        ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    }
    UINotePanel* OpenNote(bool showRole, bool fromHome = true) {
        auto data = std::make_shared<Qel::UINotePanelData>();
        data->ShowRole = showRole;
        data->FromHome = fromHome;
        auto* note = Qel::UIManager::Open<UINotePanel>(data);
        EXPECT_NE(note, nullptr);
        return note;
    }
    // The role cells placed in the list, in list order.
    static std::vector<Qel::ItemNoteBookRole*> Cells(UINotePanel* note) {
        std::vector<Qel::ItemNoteBookRole*> cells;
        for (int k = 0; k < note->RoleScrollView->ItemCount(); ++k)
            if (Eng::Node* cell = note->RoleScrollView->CellAtIndex(k))
                cells.push_back(cell->GetComponent<Qel::ItemNoteBookRole>());
        return cells;
    }
    // The prop ids of a page's slots (0 for a locked slot).
    static std::vector<int> Slots(const Eng::Ref<Eng::Node>& page) {
        std::vector<int> ids;
        auto* back = page ? page->GetComponent<Qel::NotePropPageBack>() : nullptr;
        if (!back || !back->PanelProp) return ids;
        for (Eng::Node* slot : back->PanelProp->Children()) {
            auto* item = slot->GetComponent<Qel::ItemBookProp>();
            ids.push_back(item && item->Info() ? item->Info()->proid : 0);
        }
        return ids;
    }
    // n collected props: the demo's own ids first (1601 ...), then ids no record has.
    static std::shared_ptr<std::vector<std::shared_ptr<Qel::JPanoramaPropInfo>>> Collected(int n) {
        auto list = std::make_shared<std::vector<std::shared_ptr<Qel::JPanoramaPropInfo>>>();
        for (int k = 0; k < n; ++k) {
            auto prop = std::make_shared<Qel::JPanoramaPropInfo>();
            prop->proid = 1601 + k;
            list->push_back(prop);
        }
        return list;
    }
    static std::vector<int> Ids(int from, int count) {
        std::vector<int> ids;
        for (int k = 0; k < count; ++k) ids.push_back(1601 + from + k);
        return ids;
    }
    // The ids a slot shows: the demo has no prop records past this one.
    static int Known(int id) {
        return Qel::GlobalGameData::MapsData()->PropContainer().ContainsId(id) ? id : 0;
    }
};

TEST_F(NotePanelTest, UnlockedRolesComeFirstWithTheNameOfTheirNamePlate) {
    auto* note = OpenNote(true);
    ASSERT_TRUE(StepUntil([&] { return !note->mRoleMap.empty(); }));
    // The player renamed 苏晚: the notebook shows the name the name plate shows.
    auto user = std::make_shared<Qel::JUserData>();
    auto renamed = std::make_shared<Qel::JRoleName>();
    renamed->roleid = 13801;
    renamed->rolename = "晚晚";
    user->openroles.push_back(renamed);
    Qel::GlobalGameData::SetUserData(user);
    std::vector<bool> packageFlags;
    for (const auto& role : Qel::GlobalGameData::MapsData()->roles) packageFlags.push_back(role->unlock);
    note->ShowRoleList(std::make_shared<std::vector<int>>(std::vector<int>{13803, 13801}));
    RunFor(0.5f);
    EXPECT_EQ(note->mRoleMap.size(), 5u);
    EXPECT_TRUE(Logged("角色数量：5"));
    const auto cells = Cells(note);
    ASSERT_EQ(cells.size(), 5u);
    // Unlocked first, in the package's order among equals; the rest as locked silhouettes.
    EXPECT_EQ(cells[0]->mItemData->roleid, 13801);
    EXPECT_EQ(cells[0]->mTvName->GetText(), "晚晚");
    EXPECT_EQ(cells[1]->mItemData->roleid, 13803);
    EXPECT_EQ(cells[1]->mTvName->GetText(), "陈老师");
    for (size_t k = 2; k < cells.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(cells[k]->mItemData->unlock);
        EXPECT_EQ(cells[k]->mTvName->GetText(), "???");
    }
    // The first role is chosen: its toggle and its details.
    EXPECT_TRUE(cells[0]->mTgBack->IsOn());
    EXPECT_EQ(note->mCurrChooseRoleID, 13801);
    EXPECT_EQ(note->mTvName->GetText(), "晚晚");
    EXPECT_EQ(note->mTvAge->GetText(), "17");
    EXPECT_EQ(note->mTvHeight->GetText(), "163cm");
    EXPECT_EQ(note->mTvIntro->GetText(), "一年前的冬天，她在晚自习后没有回家。");
    ASSERT_NE(note->mIvRole->texture, nullptr);
    EXPECT_FLOAT_EQ(note->mIvRole->node()->Transform().LocalScale().x, 0.8f);
    EXPECT_FLOAT_EQ(note->mIvRole->color.a, 1.0f);
    // Avatars: in colour when unlocked, black when locked.
    ASSERT_NE(cells[0]->mIvPic->texture, nullptr);
    EXPECT_EQ(cells[0]->mIvPic->color.r, 1.0f);
    ASSERT_NE(cells[2]->mIvPic->texture, nullptr);
    EXPECT_EQ(cells[2]->mIvPic->color.r, 0.0f);
    // The package's records stay as they were.
    std::vector<bool> after;
    for (const auto& role : Qel::GlobalGameData::MapsData()->roles) after.push_back(role->unlock);
    EXPECT_EQ(after, packageFlags);
    // Another unlocked role: chosen on a tap; a locked one takes no tap.
    ASSERT_TRUE(Tap(cells[1]->node()));
    RunFor(0.3f);
    EXPECT_EQ(note->mCurrChooseRoleID, 13803);
    EXPECT_TRUE(cells[1]->mTgBack->IsOn());
    EXPECT_FALSE(cells[0]->mTgBack->IsOn());
    RunFor(1.0f);
    Tap(cells[3]->node());
    RunFor(0.3f);
    EXPECT_EQ(note->mCurrChooseRoleID, 13803);
}

TEST_F(NotePanelTest, NoUnlockedRolesToastsAndListsEveryRoleLockedWithNoneChosen) {
    // A new player has met no role yet: the server's answer is empty.
    auto* note = OpenNote(true);
    ASSERT_TRUE(StepUntil([&] { return !note->mRoleMap.empty(); }));
    RunFor(0.2f);
    ASSERT_EQ(mNet->Of(Qel::Api::CMD_UNLOCKED_ROLE).size(), 1u);
    EXPECT_EQ(note->BookPro->CurrentPaper(), 1);
    EXPECT_EQ(ToastText(), "暂未解锁角色");
    const auto cells = Cells(note);
    ASSERT_EQ(cells.size(), 5u);
    for (auto* cell : cells) {
        EXPECT_EQ(cell->mTvName->GetText(), "???");
        EXPECT_FALSE(cell->mTgBack->IsOn());
    }
    EXPECT_EQ(note->mCurrChooseRoleID, 0);
    EXPECT_EQ(note->mTvName->GetText(), "");
}

TEST_F(NotePanelTest, ArchiveFromThePauseMenuAsksTheServerAndShowsEighteenLockedSlots) {
    auto* note = OpenNote(false, false);
    ASSERT_TRUE(StepUntil([&] { return !note->mPropList.empty(); }));
    RunFor(0.2f);
    EXPECT_EQ(mNet->Of(Qel::Api::CMD_UNLOCK_PROP).size(), 1u);
    EXPECT_EQ(mNet->Of(Qel::Api::CMD_UNLOCKED_ROLE).size(), 0u);
    EXPECT_EQ(note->BookPro->CurrentPaper(), 2);
    EXPECT_EQ(note->mTvCurrCollect->GetText(), "收集数量: <b>0</b> /???");
    EXPECT_EQ(Slots(note->BookPro->papers[1].back), std::vector<int>(9, 0));
    EXPECT_EQ(Slots(note->BookPro->papers[2].front), std::vector<int>(9, 0));
    // The last flippable paper: only the left button.
    EXPECT_TRUE(note->mBtnLeftPage->node()->ActiveSelf());
    EXPECT_FALSE(note->mBtnRightPage->node()->ActiveSelf());
    // Back without the home screen behind just closes.
    ASSERT_TRUE(Tap(note->mBtnBack->node()));
    RunFor(0.5f);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UINotePanel::Name));
    EXPECT_EQ(StandInPanel::opened["UIHomePanel"].size(), 0u);
}

TEST_F(NotePanelTest, CollectedPropsFillTheSpreadsAndAddPapersEndingWithTheClosingPage) {
    struct Case {
        int props;
        size_t papers;  // after the additions
    } cases[] = {{5, 3}, {30, 4}, {36, 4}, {40, 5}};
    StopServer();
    int failures = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        // The server is away: the request fails and the archive stays empty for the fixture.
        auto* note = OpenNote(false, false);
        ASSERT_TRUE(StepUntil([&] { return CountLogged("获取解锁道具失败：") == failures + 1; }));
        ++failures;
        EXPECT_TRUE(note->mPropList.empty());
        note->ShowPropList(Collected(c.props));
        RunFor(0.2f);
        auto& papers = note->BookPro->papers;
        ASSERT_EQ(papers.size(), c.papers);
        EXPECT_EQ(note->BookPro->endFlippingPaper, int(c.papers) - 1);
        EXPECT_EQ(papers.back().back.Get(), note->PageEnd);
        for (size_t k = 2; k + 1 < papers.size(); ++k) EXPECT_NE(papers[k].back.Get(), note->PageEnd);
        EXPECT_EQ(note->mTvCurrCollect->GetText(), "收集数量: <b>" + std::to_string(c.props) + "</b> /???");
        // The first spread: the first 18 props, locked slots after them.
        std::vector<int> want;
        for (int k = 0; k < 18; ++k) want.push_back(k < c.props ? Known(1601 + k) : 0);
        EXPECT_EQ(Slots(papers[1].back), std::vector<int>(want.begin(), want.begin() + 9));
        EXPECT_EQ(Slots(papers[2].front), std::vector<int>(want.begin() + 9, want.end()));
        if (c.props <= 18) {
            EXPECT_FALSE(note->mBtnRightPage->node()->ActiveSelf());
        } else {
            // The next spread shows props 19 on, one page side per frame.
            ASSERT_TRUE(note->mBtnRightPage->node()->ActiveSelf());
            ASSERT_TRUE(Tap(note->mBtnRightPage->node()));
            RunFor(0.8f);
            ASSERT_EQ(note->BookPro->CurrentPaper(), 3);
            const int second = std::min(c.props, 36) - 18;
            std::vector<int> ids;
            for (int id : Ids(18, second)) ids.push_back(Known(id));
            const size_t left = std::min<size_t>(9, ids.size());
            EXPECT_EQ(Slots(papers[2].back), std::vector<int>(ids.begin(), ids.begin() + left));
            EXPECT_EQ(Slots(papers[3].front), std::vector<int>(ids.begin() + left, ids.end()));
        }
        Qel::UIManager::Close(UINotePanel::Name);
        Step();
    }
}

TEST_F(NotePanelTest, PageButtonsFlipBetweenTheSpreadsAndBackShowsTheHomeScreen) {
    auto* note = OpenNote(true);
    ASSERT_TRUE(StepUntil([&] { return !note->mRoleMap.empty(); }));
    RunFor(0.5f);
    // The first flippable paper: only the right button.
    EXPECT_FALSE(note->mBtnLeftPage->node()->ActiveSelf());
    ASSERT_TRUE(Tap(note->mBtnRightPage->node()));
    RunFor(0.8f);
    EXPECT_EQ(note->BookPro->CurrentPaper(), 2);
    ASSERT_TRUE(StepUntil([&] { return !note->mPropList.empty(); }));
    EXPECT_EQ(mNet->Of(Qel::Api::CMD_UNLOCK_PROP).size(), 1u);
    RunFor(1.0f);
    ASSERT_TRUE(Tap(note->mBtnLeftPage->node()));
    RunFor(0.8f);
    EXPECT_EQ(note->BookPro->CurrentPaper(), 1);
    // The roles are not asked for again.
    EXPECT_EQ(mNet->Of(Qel::Api::CMD_UNLOCKED_ROLE).size(), 1u);
    RunFor(1.0f);
    ASSERT_TRUE(Tap(note->mBtnBack->node()));
    RunFor(0.5f);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UINotePanel::Name));
    EXPECT_EQ(StandInPanel::opened["UIHomePanel"].size(), 1u);
}

}  // namespace
}  // namespace QelTest
