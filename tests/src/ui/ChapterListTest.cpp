// The chapter list: the demo's cards from the real server's unlock answer (colour, grey,
// the light, covers, taps and the flowchart element), the endings counter, a failed unlock,
// and the card layout of a fixture package (another story line's entry, numbers from 10 on,
// the light of a saved position in a branch or in the last entry).
#include <gtest/gtest.h>

#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITextures.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/GlobalGameData.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/net/Api.h"
#include "src/ui/chapter/ItemChapter.h"
#include "src/ui/chapter/PanelChapterPoint.h"
#include "src/ui/chapter/UIChapterDescPanel.h"
#include "src/ui/chapter/UIChapterListPanel.h"
#include "src/ui/home/UIHomePanel.h"
#include "tests/src/ui/HomeTestScene.h"

namespace QelTest {
namespace {

using Qel::ItemChapter;
using Qel::UIChapterListPanel;

class ChapterListTest : public HomeTestScene {
protected:
    UIChapterListPanel* OpenList() {
        auto data = std::make_shared<Qel::UIChapterListPanelData>();
        data->FromHome = true;
        auto* list = Qel::UIManager::Open<UIChapterListPanel>(data);
        Step();
        return list;
    }
    static bool Grey(ItemChapter* card) {
        return card->mIvChapterPic->material == UIChapterListPanel::GrayMaterial();
    }
    static bool Lit(ItemChapter* card) { return card->mIvLight->ActiveSelf(); }
};

TEST_F(ChapterListTest, EndingsCounterDrawsTheReachedCountLargerAndInItsColour) {
    EXPECT_EQ(UIChapterListPanel::FinishText(3, 10, 30), "<size=32><color=#6C251E>3</color></size>/10");
}

TEST_F(ChapterListTest, DemoListShowsItsThreeMainChaptersWithTheOpenedOneLit) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    ASSERT_TRUE(CallServer(Qel::Api::StartRead));  // opens chapter one and saves the position there
    auto* list = OpenList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(StepUntil([&] { return list->Items().size() == 3; }));
    RunFor(0.5f);
    EXPECT_EQ(Qel::Api::LINEID, 28);
    EXPECT_EQ(mNet->Of(Qel::Api::CMD_UNLOCK_CHAPTER)[0].business.has_value(), false);
    EXPECT_EQ(list->mTvFinish->GetText(), UIChapterListPanel::FinishText(0, 3, 30));
    EXPECT_EQ(list->mTvFinish->FontSize(), 30);

    const auto& cards = list->Items();
    EXPECT_EQ(TextOf(cards[0]->node(), "mTvTitle"), "第一章 忘带的笔记");
    EXPECT_EQ(cards[2]->Info()->chapterid, 1103);
    EXPECT_FALSE(Grey(cards[0]));
    EXPECT_TRUE(Grey(cards[1]));
    EXPECT_TRUE(Grey(cards[2]));
    EXPECT_TRUE(Lit(cards[0]));
    EXPECT_FALSE(Lit(cards[1]));
    EXPECT_FALSE(cards[2]->mIvDirect->ActiveSelf());  // the path ends at the last card
    EXPECT_TRUE(cards[1]->mIvDirect->ActiveSelf());
    // Covers come from the story's files; a loaded one shows in full colour.
    ASSERT_TRUE(StepUntil([&] { return cards[0]->mIvChapterPic->texture != nullptr; }));
    EXPECT_EQ(cards[0]->mIvChapterPic->color, (Eng::Color{1, 1, 1, 1}));

    // A closed card and its description say so; nothing opens.
    ASSERT_TRUE(Tap(cards[1]->mBtnThis->node()));
    Step();
    EXPECT_EQ(ToastText(), UIChapterListPanel::NOT_OPEN);
    ASSERT_TRUE(Tap(cards[1]->mBtnDesc->node()));
    Step();
    EXPECT_EQ(ToastText(), ItemChapter::NOT_OPEN);
    EXPECT_EQ(list->ChapterPoint(), nullptr);

    // The opened card slides the flowchart element in; its back button takes it away.
    ASSERT_TRUE(Tap(cards[0]->mBtnThis->node()));
    RunFor(0.5f);  // the slide; the back button shows at its end
    ASSERT_NE(list->ChapterPoint(), nullptr);
    EXPECT_TRUE(list->ChapterPoint()->IsOpen());
    EXPECT_EQ(list->ChapterPoint()->mChapterStruct->chapterid, 1101);
    ASSERT_NE(list->ChapterPoint()->mShowinfo, nullptr);
    EXPECT_EQ(list->ChapterPoint()->mShowinfo->chapterid, 1101);
    ASSERT_TRUE(Tap(list->ChapterPoint()->mBtnPointBack->node()));
    RunFor(0.5f);  // slides out, then the element is hidden
    EXPECT_FALSE(list->ChapterPoint()->IsOpen());

    // The description of the opened chapter opens on its blurred backdrop.
    ASSERT_TRUE(Tap(cards[0]->mBtnDesc->node()));
    Step();
    auto* desc = Qel::UIManager::GetPanel<Qel::UIChapterDescPanel>();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->mTvDesc->GetText(), cards[0]->Info()->intro);

    // Its close button answers only from one second after the blurred copy arrived.
    Step();
    ASSERT_NE(desc->blur_bg_rt, nullptr);
    ASSERT_TRUE(desc->node()->ActiveSelf());
    RunFor(0.5f);
    TapScreen(Eng::Vec2{20, 20});  // the backdrop around the box is the close button
    Step();
    EXPECT_NE(Qel::UIManager::GetPanel<Qel::UIChapterDescPanel>(), nullptr);
    RunFor(0.6f);
    TapScreen(Eng::Vec2{20, 20});
    Step(2);
    EXPECT_EQ(Qel::UIManager::GetPanel<Qel::UIChapterDescPanel>(), nullptr);
}

TEST_F(ChapterListTest, BackIsBoundOnEveryOpenAndShowsTheExistingHomeScreen) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    auto* home = Qel::UIManager::Open<Qel::UIHomePanel>();
    ASSERT_NE(home, nullptr);
    Step(2);
    Qel::UIManager::Hide(home);
    Step();
    // Opened from elsewhere first, then again from home while still open (single instance).
    auto elsewhere = std::make_shared<Qel::UIChapterListPanelData>();
    auto* list = Qel::UIManager::Open<UIChapterListPanel>(elsewhere);
    ASSERT_NE(list, nullptr);
    auto fromHome = std::make_shared<Qel::UIChapterListPanelData>();
    fromHome->FromHome = true;
    ASSERT_EQ(Qel::UIManager::Open<UIChapterListPanel>(fromHome), list);
    RunFor(0.5f);
    ASSERT_TRUE(Tap(list->BtnBack->node()));
    RunFor(0.6f);
    EXPECT_EQ(Qel::UIManager::GetPanel<UIChapterListPanel>(), nullptr);
    EXPECT_EQ(Qel::UIManager::GetPanel<Qel::UIHomePanel>(), home);  // the same home screen
    EXPECT_TRUE(home->IsShown());

    // From elsewhere, back only closes the list.
    Qel::UIManager::Hide(home);
    list = Qel::UIManager::Open<UIChapterListPanel>(std::make_shared<Qel::UIChapterListPanelData>());
    RunFor(0.5f);
    ASSERT_TRUE(Tap(list->BtnBack->node()));
    RunFor(0.6f);
    EXPECT_EQ(Qel::UIManager::GetPanel<UIChapterListPanel>(), nullptr);
    EXPECT_FALSE(home->IsShown());
}

TEST_F(ChapterListTest, FailedUnlockToastsAndKeepsTheCounterTemplateText) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    StopServer();
    auto* list = OpenList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(StepUntil([&] { return !ToastText().empty(); }, 60 * 40));
    EXPECT_TRUE(Logged("获取解锁章节失败："));
    EXPECT_EQ(list->mTvFinish->GetText(), "0/0");
    EXPECT_TRUE(list->Items().empty());
}

// A reading package of eleven main-line entries and one of story line 29 at position 3,
// and a branch chapter hanging under the fifth entry.
std::string FixturePackage() {
    std::string chapters = R"({"chapterid":2901,"lineid":28,"rootchapterid":2005,"stype":1,"title":"支线"})";
    std::string structs;
    for (int i = 1; i <= 12; ++i) {
        const int id = 2000 + i;
        const int line = i == 3 ? 29 : 28;
        const std::string entry = R"({"chapterid":)" + std::to_string(id) + R"(,"lineid":)" +
                                  std::to_string(line) + R"(,"title":"第)" + std::to_string(i) +
                                  R"(章","intro":")" + (i == 2 ? "" : "夜里。") + R"(","cover":""})";
        chapters += "," + entry;
        structs += (structs.empty() ? "" : ",") + entry;
    }
    return R"({"chapters":[)" + chapters + R"(],"chapterstruct":[)" + structs + "]}";
}

TEST_F(ChapterListTest, FixtureCardsSkipOtherLinesAlternateNumberAndLightTheSavedChapter) {
    WriteReadPackage(FixturePackage());
    ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    StopServer();  // no answer: the cards come from the records below

    struct Case {
        const char* name;
        int savedChapter;  // chapter of the saved position; 0 = none
        int litChapter;    // the card lit; 0 = none
    };
    UIChapterListPanel* list = nullptr;
    for (const Case& c :
         {Case{"in a branch of the fifth chapter", 2901, 2005}, Case{"in a main-line chapter", 2002, 2002},
          Case{"in the last entry", 2012, 0}, Case{"none", 0, 0}}) {
        SCOPED_TRACE(c.name);
        if (list) Qel::UIManager::Close(list);
        Step(2);
        const int failures = CountLogged("获取解锁章节失败：");
        list = OpenList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(StepUntil([&] { return CountLogged("获取解锁章节失败：") > failures; }, 60 * 40));
        ASSERT_TRUE(list->Items().empty());
        std::vector<std::shared_ptr<Qel::JChapterInfo>> opened;
        for (int id : {2001, 2002, 2005, 2012}) {
            auto ci = std::make_shared<Qel::JChapterInfo>();
            ci->chapterid = id;
            opened.push_back(ci);
        }
        std::shared_ptr<Qel::JShowinfo> saved;
        if (c.savedChapter) {
            saved = std::make_shared<Qel::JShowinfo>();
            saved->chapterid = c.savedChapter;
            saved->conid = 7;
        }
        list->ShowChapterList(opened, saved);
        const auto& cards = list->Items();
        ASSERT_EQ(cards.size(), 11u);  // the line-29 entry makes no card
        for (size_t k = 0; k < cards.size(); ++k) {
            SCOPED_TRACE(k);
            const bool odd = k % 2 == 1;
            EXPECT_EQ(cards[k]->PanelCont->Transform().AnchoredPosition(),
                      odd ? ItemChapter::ChapterUp : ItemChapter::ChapterDown);
            EXPECT_EQ(cards[k]->mIvDirect->Transform().AnchoredPosition(),
                      odd ? ItemChapter::DirectDown : ItemChapter::DirectUp);
            EXPECT_EQ(cards[k]->mIvDirect->Transform().LocalScale().y, odd ? -1.0f : 1.0f);
            EXPECT_EQ(cards[k]->mIvDirect->ActiveSelf(), k + 1 < cards.size());
            EXPECT_EQ(Lit(cards[k]), cards[k]->Info()->chapterid == c.litChapter);
            const int id = cards[k]->Info()->chapterid;
            EXPECT_EQ(Grey(cards[k]), id != 2001 && id != 2002 && id != 2005 && id != 2012);
        }
        EXPECT_EQ(cards[2]->Info()->chapterid, 2004);  // the entry after the skipped one is third
        // Chapter 10 and chapter 7 by their digit pictures.
        const auto digit = [](int d) {
            return Eng::UITextures::Load("Chapter/num_" + std::to_string(d) + ".png");
        };
        ASSERT_NE(digit(1), nullptr);
        EXPECT_EQ(cards[9]->mIvNumLeft->texture, digit(1));
        EXPECT_EQ(cards[9]->mIvNumRight->texture, digit(0));
        EXPECT_EQ(cards[6]->mIvNumLeft->texture, digit(0));
        EXPECT_EQ(cards[6]->mIvNumRight->texture, digit(7));
        EXPECT_TRUE(Logged("章节封面为空:"));
    }
    // An opened chapter without an intro says its overview is empty.
    ASSERT_TRUE(StepUntil([&] { return ToastText().empty(); }));
    ASSERT_TRUE(Tap(list->Items()[1]->mBtnDesc->node()));
    Step();
    EXPECT_EQ(ToastText(), ItemChapter::EMPTY_INTRO);
}

TEST(ItemChapterNumber, DigitsOfTheChapterNumber) {
    const std::vector<std::pair<int, std::pair<int, int>>> cases = {
        {1, {0, 1}}, {7, {0, 7}}, {9, {0, 9}}, {10, {1, 0}}, {42, {4, 2}}, {100, {1, 0}}, {123, {1, 2}}};
    for (const auto& [n, digits] : cases) EXPECT_EQ(ItemChapter::NumberDigits(n), digits) << n;
}

}  // namespace
}  // namespace QelTest
