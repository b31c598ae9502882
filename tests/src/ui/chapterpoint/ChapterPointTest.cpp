// The flowchart element against the real game server and the compiled demo: the chart of
// the last chapter after the player took its death and its ending, its header, the
// build-once rule, the jumps with their popups, and the answers without options.
#include <gtest/gtest.h>

#include <string>

#include "engine/io/Files.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/core/panels/IReadPanoramaMode.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/core/panels/UIEscPanelData.h"
#include "src/core/panels/UIReadPanelData.h"
#include "src/data/JumpInfo.h"
#include "src/data/PackageReader.h"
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

// Records jump requests. The center keeps a raw pointer to this object, so the test that registers
// it must unregister it before it goes out of scope.
class JumpWatch final : public Qel::IMsgReceiver {
public:
    void ProcessMsg(int, Qel::MsgBase& msg) override {
        auto* ui = dynamic_cast<Qel::UIMsg*>(&msg);
        // A message that is not a UIMsg, or that carries no JumpInfo, is skipped. The payload is
        // copied, so the list stays readable after the message is gone.
        if (const auto* j = ui ? ui->DataAs<Qel::JumpInfo>() : nullptr) jumps.push_back(*j);
    }
    std::vector<Qel::JumpInfo> jumps;  // every JumpCont seen
};

// The reading screen's answer while a panorama is over it.
class InPanorama final : public Qel::IReadPanoramaMode {
public:
    bool IsPanoramaMode() const override { return true; }
};

// Shared steps for the tests below. Helpers that return a value use EXPECT, since gtest's ASSERT
// macros need a void function; their callers check the result where it matters.
class ChapterPointTest : public HomeTestScene {
protected:
    // The constructor runs before gtest calls SetUp, so the name is already in the list when the
    // scene is set up. The jump test opens this panel by name.
    ChapterPointTest() { mStandIns.push_back(Qel::UIEscPanelData::PanelName); }
    // Logs a player in and opens the demo's chapters up to `last` on the server.
    void StartPlayer(int last = CH1) {
        // A failed ASSERT here returns from this helper and not from the test that called it.
        ASSERT_NE(LogInNewPlayer(), nullptr);
        ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
        ASSERT_TRUE(CallServer(Qel::Api::StartRead));
        // Chapter ids are consecutive, and finishing one opens the next. The default finishes
        // none; last = 1103 finishes 1101 and 1102, which leaves 1103 open.
        for (int id = CH1; id < last; ++id) ASSERT_TRUE(FinishChapter(id));
    }
    std::shared_ptr<Qel::JChapterStructMap> Struct(int id) {
        return Qel::GlobalGameData::MapsReadData()->ChapterStructContainer().TryGetData(id);
    }
    // Finishes `chapterid` on the server (the next one opens).
    bool FinishChapter(int chapterid) {
        // done ends the wait and ok tells the outcome: success sets both, failure sets done alone,
        // so a refused request returns false at once instead of running into the time limit.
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
        // Null entries are skipped and the first match wins. The result is nullptr when no option
        // leads to the chapter.
        for (const auto& o : point.optionlist)
            if (o && o->opchapterid == to) return o;
        return nullptr;
    }
    // Commits the option on the server. Chapter and item ids come from the point itself, so a
    // caller cannot pair an option with the wrong chapter; the numbers travel as decimal strings.
    bool Choose(const Qel::JConInfo& point, int opid) {
        return CallServer(Qel::Api::CommitOption, {{"chapterid", std::to_string(point.chapterid)},
                                                   {"conid", std::to_string(point.conid)},
                                                   {"opid", std::to_string(opid)}});
    }
    // Opens the list as the home screen does and waits for its three cards. Card 0 is chapter
    // 1101, card 1 is 1102 and card 2 is 1103, which is how the tests pick a chapter to tap.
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
        // With no popup open the result is an empty string, so the caller's comparison with the
        // expected question fails instead of a null pointer being followed.
        Eng::UIPanel* popup = Qel::UIManager::GetPanel("UIPopupCommon");
        if (!popup) return "";
        // The text is copied before the tap, because confirming may close the popup and take its
        // nodes along.
        const std::string text = TextOf(popup->node(), "Box/TvContent");
        EXPECT_TRUE(Tap(popup->node()->Find("Box/BtnSure")));
        Step(2);
        return text;
    }
    // Markers are children of the line segments, so the names come out in segment order. A caller
    // that cares about the set and not the order sorts them first.
    static std::vector<std::string> MarkersOf(ItemChapterPoint* item) {
        std::vector<std::string> names;
        for (Eng::Node* seg : item->Segments())
            for (Eng::Node* m : seg->Children()) names.push_back(m->Name());
        return names;
    }
    // The first branch point of the third chapter, or nullptr when the chapter is missing or has
    // no branch points.
    std::shared_ptr<Qel::JConInfo> LastPoint() {
        auto chapter = Qel::GlobalGameData::MapsReadData()->ChapterStructContainer().TryGetData(CH3);
        return chapter && !chapter->nodelist.empty() ? chapter->nodelist[0] : nullptr;
    }
};

// Follows one chart from the server's choices through header, markers and width to the jump. Death
// and ending are both committed on the same branch point, so one column has to show a fail marker,
// a done marker and a lock side by side.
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
    // Card 2 is the third chapter, open because the two before it were finished above.
    ASSERT_TRUE(Tap(list->Items()[2]->mBtnThis->node()));
    PanelChapterPoint* chart = list->ChapterPoint();
    ASSERT_NE(chart, nullptr);
    // Three items are the title, the single branch point's column and the end label. The count
    // alone is not enough: positions and widths are read below, so the layout has to be over too.
    ASSERT_TRUE(StepUntil([&] { return chart->Items().size() == 3 && !chart->IsLayingOut(); }));
    RunFor(0.5f);
    // back() picks the newest unlock request, the one sent for this chart; opening the list sends
    // one of its own.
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
    // Sorted so that the check depends on which markers exist and not on the order in which the
    // segments were built.
    std::sort(markers.begin(), markers.end());
    EXPECT_EQ(markers, (std::vector<std::string>{"mIvDone", "mIvFail", "mIvLock"}));
    EXPECT_EQ(items[2]->mTvTitle->GetText(), "第3章结尾");
    const float width = chart->Content->Transform().SizeDelta().x;
    // The content width is the last item's mAllWidth cut to a whole number: 1234.7 would give
    // 1234.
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

// Checks what survives closing the chart and what is built anew: the backdrop node stays, while
// the items are removed and made again.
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
    // Kept to compare with the second build, which must give the same number of items.
    const size_t built = chart->Items().size();
    EXPECT_GE(built, 2u);
    // Built once: by the answer or the end of the slide, whichever came last.
    EXPECT_EQ(CountLogged("全部选项数量："), 1);
    Eng::Node* backdrop = chart->node()->Child(0);
    EXPECT_EQ(backdrop->Name(), "blur_bg");

    // Out and in again: the same backdrop, a chart built once more from a new answer.
    ASSERT_TRUE(Tap(chart->mBtnPointBack->node()));
    // Time for the chart to slide out. After that it must be closed and its content empty, or the
    // next build would add to old items.
    RunFor(0.5f);
    EXPECT_FALSE(chart->IsOpen());
    EXPECT_EQ(chart->Content->ChildCount(), 0);
    // The card was tapped before, so its tap cool-down has to pass before it reacts again.
    RunFor(1.1f);
    ASSERT_TRUE(Tap(list->Items()[0]->mBtnThis->node()));
    RunFor(1.0f);
    EXPECT_TRUE(chart->IsOpen());
    // Compares node pointers: a new backdrop with the same name would fail here.
    EXPECT_EQ(chart->node()->Child(0), backdrop);
    EXPECT_EQ(chart->Items().size(), built);
    EXPECT_EQ(CountLogged("全部选项数量："), 2);
    // As many children as items shows that nothing from the first build was left under the
    // content.
    EXPECT_EQ(chart->Content->ChildCount(), static_cast<int>(built));
    EXPECT_EQ(mNet->Of(Qel::Api::CMD_UNLOCK_CHAPTER).size(), 3u);  // the list's and two charts'

    ASSERT_TRUE(Tap(chart->Items()[0]->mBtnTitle->node()));
    Step(2);
    EXPECT_EQ(ConfirmPopup(), PanelChapterPoint::ASK_CHAPTER);
    // at(0) throws when the reading panel was never opened, which gtest reports as a failure of
    // this test.
    auto read = std::dynamic_pointer_cast<Qel::UIReadPanelData>(StandInPanel::opened["UIReadPanel"].at(0));
    EXPECT_EQ(read->ReadInfo->showinfo->chapterid, CH1);
    // The title item asks for the chapter as a whole, so the jump carries -1 where a column's jump
    // carries its conid.
    EXPECT_EQ(read->ReadInfo->showinfo->conid, -1);
}

// The chapter is open but no option was committed. The chart element exists, yet it has no items,
// and its progress stays empty instead of reading 0%.
TEST_F(ChapterPointTest, NoChosenOptionsToastsAndDrawsNothing) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    ASSERT_TRUE(CallServer(Qel::Api::StartRead));
    auto* list = OpenList();
    ASSERT_TRUE(Tap(list->Items()[0]->mBtnThis->node()));
    // A fixed wait, since there is no item whose arrival could be waited for.
    RunFor(1.0f);
    EXPECT_EQ(ToastText(), PanelChapterPoint::NO_OPTIONS);
    ASSERT_NE(list->ChapterPoint(), nullptr);
    EXPECT_TRUE(list->ChapterPoint()->Items().empty());
    EXPECT_EQ(list->ChapterPoint()->mTvProgress->GetText(), "");
}

// The chapter has two branch points and the choice is committed for the first alone, so the walk
// reaches the second, draws it with locks and ends there. One of two chosen gives 50%.
TEST_F(ChapterPointTest, WalkStopsAtTheFirstPointWithoutAChoiceAndTheWidthFollowsIt) {
    StartPlayer(1102);
    auto chapter = Struct(1102);
    ASSERT_TRUE(chapter && chapter->nodelist.size() == 2);
    const auto& first = *chapter->nodelist[0];
    ASSERT_TRUE(Choose(first, first.optionlist.front()->opid));

    auto* list = OpenList();
    ASSERT_TRUE(Tap(list->Items()[1]->mBtnThis->node()));
    PanelChapterPoint* chart = list->ChapterPoint();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(StepUntil([&] { return chart->Items().size() == 3 && !chart->IsLayingOut(); }));
    RunFor(0.5f);
    EXPECT_EQ(chart->Items().size(), 3u);  // title, the chosen point, the unchosen one; no end label
    EXPECT_EQ(chart->mTvProgress->GetText(), "50%");
    ItemChapterPoint* last = chart->Items()[2];
    EXPECT_EQ(last->mConInfo->conid, chapter->nodelist[1]->conid);
    for (Eng::Node* seg : last->Segments())
        for (Eng::Node* m : seg->Children()) EXPECT_EQ(m->Name(), "mIvLock");
    // A column without a choice adds no width of its own; the scrollable width still
    // reaches the end of its lock lines.
    const float width = chart->Content->Transform().SizeDelta().x;
    // DrawnRight is where the column's lines end. It sets the width here, cut to a whole number,
    // because the last column has no choice to give it a width.
    EXPECT_EQ(width, static_cast<float>(static_cast<int>(last->DrawnRight())));
    EXPECT_GT(width, chart->Items()[1]->mAllWidth + 100);
}

// Switches chapters while the first chart is still being prepared. Both chapters have a committed
// choice, so either could fill the chart, and the checks at the end tell which one did.
TEST_F(ChapterPointTest, AnotherChapterDropsTheHeldAnswerAndItsWalk) {
    StartPlayer(1103);
    auto point = LastPoint();
    ASSERT_NE(point, nullptr);
    ASSERT_TRUE(Choose(*point, OptionTo(*point, END_NORMAL)->opid));
    auto first = Struct(CH1);
    ASSERT_TRUE(Choose(*first->nodelist[0], first->nodelist[0]->optionlist.back()->opid));

    auto* list = OpenList();
    ASSERT_TRUE(Tap(list->Items()[0]->mBtnThis->node()));
    PanelChapterPoint* chart = list->ChapterPoint();
    ASSERT_NE(chart, nullptr);
    // Before the first chart is done, the third chapter's is asked for.
    Step();
    auto saved = std::make_shared<Qel::JShowinfo>();
    saved->chapterid = CH3;
    saved->vigor = 7;
    EXPECT_EQ(chart->mTvNum->GetText(), "");  // the list's saved position has no spirit value
    chart->ShowChapterPointList(Struct(CH3), saved);
    ASSERT_TRUE(StepUntil([&] { return chart->Items().size() == 3 && !chart->IsLayingOut(); }));
    // Leaves time for a late answer or an unfinished walk of the first chapter to show up. If one
    // still got through, the chapter id, title or child count below would differ.
    RunFor(1.0f);
    EXPECT_EQ(chart->mChapterStruct->chapterid, CH3);
    EXPECT_EQ(chart->Items()[0]->mTvTitle->GetText(), "第三章 零点的钟声");
    EXPECT_EQ(chart->Items()[1]->mConInfo->conid, point->conid);
    EXPECT_EQ(chart->Content->ChildCount(), 3);
    EXPECT_EQ(chart->mTvNum->GetText(), "精神值: 7");
}

// Sets up a reader inside a panorama: the mode reports true, the reading and escape panels are
// open and a panorama root sits in the background layer. Confirming the jump must clear the
// panorama and send a JumpCont message to the open reading panel instead of opening it again.
TEST_F(ChapterPointTest, JumpWhileReadingLeavesThePanoramaAndRedirectsTheReadingPanel) {
    StartPlayer();
    auto first = Struct(CH1);
    ASSERT_TRUE(Choose(*first->nodelist[0], first->nodelist[0]->optionlist.back()->opid));
    JumpWatch watch;
    Qel::MsgCenter::Instance().RegisterMsg(&watch, Qel::EventUI::JumpCont);
    int finished = 0;
    // The handler counts into a local variable, so it is removed by its handle at the end of the
    // test.
    const int handle = Qel::EventBus::Instance().AddHandler(
        Qel::EventUI::FinishExplore, [&](int, const Qel::EventBus::Params&) { ++finished; });
    Qel::IReadPanoramaMode::Install(std::make_shared<InPanorama>());
    Qel::UIManager::Open(Qel::UIReadPanelData::PanelName, std::make_shared<Qel::UIReadPanelData>());
    Qel::UIManager::Open(Qel::UIEscPanelData::PanelName);
    Eng::Node* background = Eng::UIRoot::Current()->Layer(Eng::UILayer::Background);
    Eng::Node::Create("panoramagameroot", background);
    Step();

    auto* list = OpenList();
    ASSERT_TRUE(Tap(list->Items()[0]->mBtnThis->node()));
    PanelChapterPoint* chart = list->ChapterPoint();
    ASSERT_TRUE(StepUntil([&] { return !chart->Items().empty() && !chart->IsLayingOut(); }));
    RunFor(1.1f);
    ASSERT_TRUE(Tap(chart->Items()[0]->mBtnTitle->node()));
    Step(2);
    EXPECT_EQ(ConfirmPopup(), PanelChapterPoint::ASK_CHAPTER);
    // One more frame after the popup's two, so that closed panels and the removed panorama root
    // are gone before the checks.
    Step();

    EXPECT_EQ(finished, 1);
    EXPECT_EQ(background->ChildCount(), 0);
    ASSERT_EQ(watch.jumps.size(), 1u);
    EXPECT_EQ(watch.jumps[0].ChapterID, CH1);
    EXPECT_EQ(watch.jumps[0].ConID, -1);
    EXPECT_TRUE(watch.jumps[0].AsyncStore);
    EXPECT_EQ(StandInPanel::opened["UIReadPanel"].size(), 1u);  // not opened a second time
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIEscPanelData::PanelName));
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIChapterListPanel::Name));

    // The installed mode, the handler and the receiver live in shared objects, and two of them
    // refer to locals of this test. They are taken out here so that later tests do not meet them.
    Qel::IReadPanoramaMode::Install(nullptr);
    Qel::EventBus::Instance().RemoveHandler(handle);
    Qel::MsgCenter::Instance().UnRegisterAll(&watch);
}

// Feeds edited copies of a real answer to the chart and compares the header with the value it
// keeps.
TEST_F(ChapterPointTest, ProgressIsShownInWholePercentAndClampedAtOne) {
    StartPlayer();
    auto first = Struct(CH1);
    const auto& point = *first->nodelist[0];
    ASSERT_TRUE(Choose(point, point.optionlist.back()->opid));
    auto* list = OpenList();
    ASSERT_TRUE(Tap(list->Items()[0]->mBtnThis->node()));
    PanelChapterPoint* chart = list->ChapterPoint();
    ASSERT_TRUE(StepUntil([&] { return !chart->Items().empty() && !chart->IsLayingOut(); }));
    RunFor(0.5f);
    struct Case {
        float progress;    // the server's share
        const char* text;  // what the header shows
        float kept;        // what the held answer keeps
    };
    // The percentage is cut, not rounded: 0.256 gives 25.6 and shows 25%. A share of 1.3 is stored
    // as 1 and shows 100%, while an exact 1 passes unchanged.
    const Case cases[] = {{0.256f, "25%", 0.256f}, {1.3f, "100%", 1}, {0, "0%", 0}, {1, "100%", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto answer = std::make_shared<Qel::JChapterUnlockInfo>(*chart->mUnlockInfo);
        answer->progress = c.progress;
        chart->OnUnlockInfo(answer);
        Step();
        EXPECT_EQ(chart->mTvProgress->GetText(), c.text);
        EXPECT_FLOAT_EQ(chart->mUnlockInfo->progress, c.kept);
    }
    // Of the four cases only 1.3 exceeds one, so the message appears once; the exact 1 must not
    // log it.
    EXPECT_EQ(CountLogged("进度大于1,请后端检查出错误"), 1);
}

// Commits a choice at both branch points, which gives four items: title, two columns and end
// label. Then it varies the saved position and checks which item's title has the highlight colour.
TEST_F(ChapterPointTest, TheColumnAfterTheSavedBranchPointIsHighlighted) {
    StartPlayer(1102);
    auto chapter = Struct(1102);
    ASSERT_TRUE(chapter && chapter->nodelist.size() == 2);
    for (const auto& p : chapter->nodelist) ASSERT_TRUE(Choose(*p, p->optionlist.front()->opid));
    // A saved position between the two branch points, read from the chapter's own file.
    auto text = Eng::ReadFile(chapter->ContentFilePath());
    ASSERT_TRUE(text.ok());
    auto items = Qel::PackageReader::ParseChapterContent(text.value());
    ASSERT_TRUE(items.ok());
    int between = 0;
    // Takes the item just before the second branch point in file order. The loop starts at 1 so
    // that i - 1 is valid, and 0 remains when nothing matched.
    for (size_t i = 1; i < items.value().size(); ++i)
        if (items.value()[i]->conid == chapter->nodelist[1]->conid) between = items.value()[i - 1]->conid;
    ASSERT_NE(between, 0);
    // If the two branch points were adjacent, this item would be the first point itself and the
    // first two cases would test the same thing.
    ASSERT_NE(between, chapter->nodelist[0]->conid);

    auto* list = OpenList();
    ASSERT_TRUE(Tap(list->Items()[1]->mBtnThis->node()));
    PanelChapterPoint* chart = list->ChapterPoint();
    ASSERT_TRUE(StepUntil([&] { return chart->Items().size() == 4 && !chart->IsLayingOut(); }));
    RunFor(0.5f);
    // A copy to edit for each case. The loop passes on a further copy, so the chart does not hold
    // the object that the next round changes.
    const auto answer = std::make_shared<Qel::JChapterUnlockInfo>(*chart->mUnlockInfo);
    struct Case {
        int conid;        // the saved item
        int highlighted;  // index of the highlighted item; -1: none
    };
    // Item 0 is the title, 1 and 2 are the columns and 3 is the end label. After the second point
    // the next index would be 3, but the label is not a column, so nothing is highlighted.
    const Case cases[] = {
        {between, 2},                       // after the first point: the second column
        {chapter->nodelist[0]->conid, 2},   // the point itself counts
        {chapter->nodelist[1]->conid, -1},  // the last point: no column after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conid);
        answer->storeinfo = std::make_shared<Qel::JShowinfo>();
        answer->storeinfo->chapterid = 1102;
        answer->storeinfo->conid = c.conid;
        chart->OnUnlockInfo(std::make_shared<Qel::JChapterUnlockInfo>(*answer));
        ASSERT_TRUE(StepUntil([&] { return chart->Items().size() == 4 && !chart->IsLayingOut(); }));
        for (size_t i = 0; i < chart->Items().size(); ++i)
            EXPECT_EQ(chart->Items()[i]->mTvTitle->color == ItemChapterPoint::CurrStoreColor,
                      static_cast<int>(i) == c.highlighted)
                << i;
        // The highlighted column does not light option markers; the others compare with
        // the saved chapter.
        if (c.highlighted >= 0) {
            EXPECT_EQ(chart->Items()[c.highlighted]->mStoreChapterIdID, 0);
        }
        // Item 1 is not the highlighted column in any of the cases, so it keeps the saved
        // chapter's id throughout.
        EXPECT_EQ(chart->Items()[1]->mStoreChapterIdID, 1102);
    }
}

}  // namespace
}  // namespace QelTest
