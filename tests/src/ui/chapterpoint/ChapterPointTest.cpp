// The flowchart element against the real game server and the compiled demo: the chart of
// the last chapter after the player took its death and its ending, its header, the
// build-once rule, the jumps with their popups, and the answers without options.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/GlobalGameData.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/core/panels/UIReadPanelData.h"
#include "src/data/ReqNextChapter.h"
#include "src/net/Api.h"
#include "src/ui/chapter/ItemChapter.h"
#include "src/ui/chapter/ItemChapterPoint.h"
#include "src/ui/chapter/PanelChapterPoint.h"
#include "src/ui/chapter/UIChapterListPanel.h"
#include "tests/src/ui/HomeTestScene.h"

namespace QelTest {
namespace {

using Qel::ItemChapterPoint;
using Qel::PanelChapterPoint;
using Qel::UIChapterListPanel;

constexpr int CH1 = 1101, CH3 = 1103, DEAD = 1301, END_NORMAL = 1402;

class ChapterPointTest : public HomeTestScene {
protected:
    // Finishes `chapterid` on the server (the next one opens).
    bool FinishChapter(int chapterid) {
        bool done = false, ok = false;
        auto msg = Qel::MsgNetHttp::Create(Qel::Api::NextChapter);
        Qel::ReqNextChapter req;
        req.chapterid = chapterid;
        msg->AddEncrypData(req);
        msg->SetActionSuc<void>([&](std::shared_ptr<void>) { done = ok = true; }, false);
        msg->SetActionFail([&](int, const std::string&) { done = true; });
        msg->Send(*mNet);
        EXPECT_TRUE(StepUntil([&] { return done; }));
        return ok;
    }
    // The option of `point` leading to chapter `to`.
    static std::shared_ptr<Qel::JOption> OptionTo(const Qel::JConInfo& point, int to) {
        for (const auto& o : point.optionlist)
            if (o && o->opchapterid == to) return o;
        return nullptr;
    }
    bool Choose(const Qel::JConInfo& point, int opid) {
        return CallServer(Qel::Api::CommitOption, {{"chapterid", std::to_string(point.chapterid)},
                                                   {"conid", std::to_string(point.conid)},
                                                   {"opid", std::to_string(opid)}});
    }
    UIChapterListPanel* OpenList() {
        auto data = std::make_shared<Qel::UIChapterListPanelData>();
        data->FromHome = true;
        auto* list = Qel::UIManager::Open<UIChapterListPanel>(data);
        EXPECT_TRUE(StepUntil([&] { return list->Items().size() == 3; }));
        RunFor(1.1f);  // past the cards' tap cool-down
        return list;
    }
    // Taps the right button of the open common popup; its text before.
    std::string ConfirmPopup() {
        Eng::UIPanel* popup = Qel::UIManager::GetPanel("UIPopupCommon");
        if (!popup) return "";
        const std::string text = TextOf(popup->node(), "Box/TvContent");
        EXPECT_TRUE(Tap(popup->node()->Find("Box/BtnSure")));
        Step(2);
        return text;
    }
    static std::vector<std::string> MarkersOf(ItemChapterPoint* item) {
        std::vector<std::string> names;
        for (Eng::Node* seg : item->Segments())
            for (Eng::Node* m : seg->Children()) names.push_back(m->Name());
        return names;
    }
    std::shared_ptr<Qel::JConInfo> LastPoint() {
        auto chapter = Qel::GlobalGameData::MapsReadData()->ChapterStructContainer().TryGetData(CH3);
        return chapter && !chapter->nodelist.empty() ? chapter->nodelist[0] : nullptr;
    }
};

TEST_F(ChapterPointTest, LastChapterShowsItsDeathAndEndingMarkersAndJumpsFromHome) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    ASSERT_TRUE(CallServer(Qel::Api::StartRead));
    ASSERT_TRUE(FinishChapter(CH1));
    ASSERT_TRUE(FinishChapter(1102));
    auto point = LastPoint();
    ASSERT_NE(point, nullptr);
    auto toDeath = OptionTo(*point, DEAD);
    auto toEnding = OptionTo(*point, END_NORMAL);
    ASSERT_NE(toDeath, nullptr);
    ASSERT_NE(toEnding, nullptr);
    ASSERT_NE(toDeath->subinfo, nullptr);  // filled by the content compiler
    ASSERT_TRUE(Choose(*point, toDeath->opid));
    ASSERT_TRUE(Choose(*point, toEnding->opid));

    auto* list = OpenList();
    ASSERT_TRUE(Tap(list->Items()[2]->mBtnThis->node()));
    PanelChapterPoint* chart = list->ChapterPoint();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(StepUntil([&] { return chart->Items().size() == 3 && !chart->IsLayingOut(); }));
    RunFor(0.5f);
    EXPECT_EQ(mNet->Of(Qel::Api::CMD_UNLOCK_CHAPTER).back().business,
              (Qel::MsgNetHttp::Fields{{"chapterid", std::to_string(CH3)}}));

    // Header: title, number 03, every branch point chosen.
    EXPECT_EQ(chart->mTvChapterTitle->GetText(), "第三章 零点的钟声");
    EXPECT_EQ(chart->mTvProgress->GetText(), "100%");
    EXPECT_NE(chart->mIvNumLeft->texture, nullptr);
    EXPECT_EQ(chart->mIvBackgroup->Transform().AnchoredPosition(), (Eng::Vec2{0, 0}));
    EXPECT_TRUE(chart->mBtnPointBack->node()->ActiveSelf());

    // Title item, the column of the bell, the end label; the death and the ending marked,
    // the third option locked.
    const auto& items = chart->Items();
    EXPECT_EQ(items[1]->mConInfo->conid, point->conid);
    std::vector<std::string> markers = MarkersOf(items[1]);
    std::sort(markers.begin(), markers.end());
    EXPECT_EQ(markers, (std::vector<std::string>{"mIvDone", "mIvFail", "mIvLock"}));
    EXPECT_EQ(items[2]->mTvTitle->GetText(), "第3章结尾");
    const float width = chart->Content->Transform().SizeDelta().x;
    EXPECT_EQ(width, static_cast<float>(static_cast<int>(items[2]->mAllWidth)));
    EXPECT_GT(width, items[1]->mAllWidth);

    // The column's title asks to jump there; from the home screen the reading panel opens
    // at that item with its splash and the list closes.
    ASSERT_TRUE(Tap(items[1]->mBtnTitle->node()));
    Step(2);
    EXPECT_EQ(ConfirmPopup(), PanelChapterPoint::ASK_POINT + point->cont);
    auto& opened = StandInPanel::opened["UIReadPanel"];
    ASSERT_EQ(opened.size(), 1u);
    auto read = std::dynamic_pointer_cast<Qel::UIReadPanelData>(opened[0]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ReadInfo->showinfo->chapterid, CH3);
    EXPECT_EQ(read->ReadInfo->showinfo->conid, point->conid);
    EXPECT_TRUE(read->ReadInfo->showinfo->ShowSplash);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIChapterListPanel::Name));
}

TEST_F(ChapterPointTest, ReopeningReusesTheBackdropAndTheTitleAsksToEnterTheChapter) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    ASSERT_TRUE(CallServer(Qel::Api::StartRead));
    auto first = Qel::GlobalGameData::MapsReadData()->ChapterStructContainer().TryGetData(CH1);
    ASSERT_TRUE(first && !first->nodelist.empty());
    const auto& point = *first->nodelist[0];
    ASSERT_TRUE(Choose(point, point.optionlist.back()->opid));

    auto* list = OpenList();
    ASSERT_TRUE(Tap(list->Items()[0]->mBtnThis->node()));
    PanelChapterPoint* chart = list->ChapterPoint();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !chart->Items().empty() && !chart->IsLayingOut(); }));
    RunFor(0.5f);
    const size_t built = chart->Items().size();
    EXPECT_GE(built, 2u);
    // Built once: by the answer or the end of the slide, whichever came last.
    EXPECT_EQ(CountLogged("全部选项数量："), 1);
    Eng::Node* backdrop = chart->node()->Child(0);
    EXPECT_EQ(backdrop->Name(), "blur_bg");

    // Out and in again: the same backdrop, a chart built once more from a new answer.
    ASSERT_TRUE(Tap(chart->mBtnPointBack->node()));
    RunFor(0.5f);
    EXPECT_FALSE(chart->IsOpen());
    EXPECT_EQ(chart->Content->ChildCount(), 0);
    RunFor(1.1f);
    ASSERT_TRUE(Tap(list->Items()[0]->mBtnThis->node()));
    RunFor(1.0f);
    EXPECT_TRUE(chart->IsOpen());
    EXPECT_EQ(chart->node()->Child(0), backdrop);
    EXPECT_EQ(chart->Items().size(), built);
    EXPECT_EQ(CountLogged("全部选项数量："), 2);
    EXPECT_EQ(chart->Content->ChildCount(), static_cast<int>(built));
    EXPECT_EQ(mNet->Of(Qel::Api::CMD_UNLOCK_CHAPTER).size(), 3u);  // the list's and two charts'

    ASSERT_TRUE(Tap(chart->Items()[0]->mBtnTitle->node()));
    Step(2);
    EXPECT_EQ(ConfirmPopup(), PanelChapterPoint::ASK_CHAPTER);
    auto read = std::dynamic_pointer_cast<Qel::UIReadPanelData>(StandInPanel::opened["UIReadPanel"].at(0));
    EXPECT_EQ(read->ReadInfo->showinfo->chapterid, CH1);
    EXPECT_EQ(read->ReadInfo->showinfo->conid, -1);
}

TEST_F(ChapterPointTest, NoChosenOptionsToastsAndDrawsNothing) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    ASSERT_TRUE(CallServer(Qel::Api::StartRead));
    auto* list = OpenList();
    ASSERT_TRUE(Tap(list->Items()[0]->mBtnThis->node()));
    RunFor(1.0f);
    EXPECT_EQ(ToastText(), PanelChapterPoint::NO_OPTIONS);
    ASSERT_NE(list->ChapterPoint(), nullptr);
    EXPECT_TRUE(list->ChapterPoint()->Items().empty());
    EXPECT_EQ(list->ChapterPoint()->mTvProgress->GetText(), "");
}

}  // namespace
}  // namespace QelTest
