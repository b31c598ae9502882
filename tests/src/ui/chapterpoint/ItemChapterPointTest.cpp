// The flowchart's column layout: where titles sit, the segments of the fans, lock lines,
// return lines, nested branches and seams, the markers and the highlight, checked against
// tables of coordinates on the real item template (title box 260 x 110, items 760 high).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/ui/chapter/ItemChapterPoint.h"
#include "tests/src/ui/UITestScene.h"

namespace QelTest {
namespace {

using Qel::eBranchType;
using Qel::eEndMode;
using Qel::ItemChapterPoint;
using Qel::JChatperPointInfo;
using Qel::JConInfo;
using Qel::JOption;

struct Seg {
    float ax, ay, bx, by;  // the segment's two ends
};

// An option: its id, whether the player chose it, and the branch it leads into.
std::shared_ptr<JOption> Opt(int opid, std::shared_ptr<Qel::JChapterStructMap> sub = nullptr,
                             int opchapterid = 0) {
    auto o = std::make_shared<JOption>();
    o->opid = opid;
    o->opchapterid = opchapterid;
    o->subinfo = std::move(sub);
    return o;
}
std::shared_ptr<Qel::JChapterStructMap> Branch(eBranchType type,
                                               std::vector<std::shared_ptr<JConInfo>> nodes = {}) {
    auto s = std::make_shared<Qel::JChapterStructMap>();
    s->stype = type;
    s->nodelist = std::move(nodes);
    return s;
}
std::shared_ptr<JConInfo> Point(int conid, std::vector<std::shared_ptr<JOption>> options) {
    auto c = std::make_shared<JConInfo>();
    c->conid = conid;
    c->cont = "分支" + std::to_string(conid);
    c->optype = Qel::eOptionType::Single;
    c->optionlist = std::move(options);
    return c;
}
ItemChapterPoint::UnlockList Chosen(int conid, std::vector<int> opids) {
    ItemChapterPoint::UnlockList list;
    for (int id : opids) {
        auto u = std::make_shared<JChatperPointInfo>();
        u->conid = conid;
        u->opid = id;
        list.push_back(u);
    }
    return list;
}

class ItemChapterPointTest : public UITestScene {
protected:
    void SetUp() override {
        UITestScene::SetUp();
        content = Eng::Node::Create("Content", Eng::UIRoot::Current()->Layer(Eng::UILayer::Common));
        auto& t = content->Transform();
        t.SetAnchors({0, 0}, {0, 0});
        t.SetPivot({0, 0});
        t.SetSizeDelta({1600, 760});
        factory = [](Eng::Node* parent) -> Eng::Node* {
            auto made = Eng::TemplateLibrary::Instance().Instantiate(ItemChapterPoint::TEMPLATE, parent);
            return made.ok() ? made.value() : nullptr;
        };
    }
    ItemChapterPoint* NewItem() {
        ItemChapterPoint* item = ItemChapterPoint::Make(factory, content);
        EXPECT_NE(item, nullptr);
        item->mFuncItemObj = factory;
        return item;
    }
    // An item standing in for the previous one: where it ended and how.
    ItemChapterPoint* Previous(float allWidth, Eng::Vec2 lastPos, eEndMode mode) {
        ItemChapterPoint* item = NewItem();
        item->mAllWidth = allWidth;
        item->mLastPos = lastPos;
        item->mEndMode = mode;
        return item;
    }
    static void ExpectSegments(const ItemChapterPoint* item, const std::vector<Seg>& want) {
        const auto& got = item->Segments();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("segment " + std::to_string(i));
            const Eng::Vec2 a = ItemChapterPoint::SegmentStart(got[i]);
            const Eng::Vec2 b = ItemChapterPoint::SegmentEnd(got[i]);
            EXPECT_NEAR(a.x, want[i].ax, 0.01);
            EXPECT_NEAR(a.y, want[i].ay, 0.01);
            EXPECT_NEAR(b.x, want[i].bx, 0.02);
            EXPECT_NEAR(b.y, want[i].by, 0.02);
        }
    }
    // The markers on segment i, as (template name, offset along it).
    static std::vector<std::pair<std::string, float>> Markers(const ItemChapterPoint* item, size_t i) {
        std::vector<std::pair<std::string, float>> out;
        for (Eng::Node* m : item->Segments()[i]->Children())
            out.emplace_back(m->Name(), m->Transform().AnchoredPosition().x);
        return out;
    }
    static Eng::Vec2 TitlePos(const ItemChapterPoint* item) {
        return item->TitleBox()->Transform().AnchoredPosition();
    }
    static float X(const ItemChapterPoint* item) { return item->node()->Transform().AnchoredPosition().x; }

    Eng::Node* content = nullptr;
    ItemChapterPoint::ItemFactory factory;
};

using MarkerList = std::vector<std::pair<std::string, float>>;

TEST_F(ItemChapterPointTest, TitleItemsOfChaptersWithAndWithoutBranchPoints) {
    Qel::JChapterStructMap chapter;
    chapter.title = "第一章 忘带的笔记";
    ItemChapterPoint* first = NewItem();
    first->ShowFirstItem(chapter);
    EXPECT_EQ(TitlePos(first), (Eng::Vec2{30, 540}));  // H + 760 / 2 + 50
    EXPECT_EQ(first->mTvTitle->GetText(), chapter.title);
    ExpectSegments(first, {{260, 540, 340, 240}, {340, 240, 390, 240}});
    EXPECT_FLOAT_EQ(first->mItemWidth, 390);
    EXPECT_FLOAT_EQ(first->mAllWidth, 390);
    EXPECT_EQ(first->mLastPos, (Eng::Vec2{390, 240}));
    EXPECT_EQ(first->mEndMode, eEndMode::Down);

    // Without branch points: one horizontal line 700 long from the title's middle.
    ItemChapterPoint* hor = NewItem();
    hor->ShowFirstItemHor(chapter);
    EXPECT_EQ(TitlePos(hor), (Eng::Vec2{30, 490}));
    ExpectSegments(hor, {{290, 545, 990, 545}});
    EXPECT_NEAR(hor->Segments()[0]->Transform().SizeDelta().x, 700, 1e-3);
    EXPECT_FLOAT_EQ(hor->mAllWidth, 990);
}

TEST_F(ItemChapterPointTest, TitleBelowFanWithAReturnLineAndALock) {
    ItemChapterPoint* pre = Previous(390, {390, 240}, eEndMode::Down);
    ItemChapterPoint* item = NewItem();
    item->ShowPointNew(0, pre, Point(7, {Opt(1), Opt(2)}), Chosen(7, {1}));
    EXPECT_FLOAT_EQ(X(item), 390);
    EXPECT_EQ(TitlePos(item), (Eng::Vec2{0, 185}));  // y0 - H / 2
    ExpectSegments(item, {
                             {50, 295, 131, 745},         // option 0 (spread 14.3, fan 450)
                             {131, 745, 331, 745},        // its option line
                             {329, 746, 316.7f, 666},     // return line towards the next option
                             {50, 295, 116.7f, 665},      // option 1
                             {115.7f, 664, 216.7f, 665},  // its lock line
                         });
    EXPECT_EQ(Markers(item, 1), (MarkerList{{"mIvUnlock", 0}}));
    EXPECT_EQ(Markers(item, 4), (MarkerList{{"mIvLock", 50}}));
    EXPECT_NEAR(item->mItemWidth, 316.7, 1e-3);
    EXPECT_EQ(item->mEndMode, eEndMode::Up);
    EXPECT_NEAR(item->mAllWidth, 706.7, 1e-3);
    EXPECT_TRUE(item->mCurrHasUnlock);
    EXPECT_NEAR(item->node()->Transform().SizeDelta().x, 316.7, 1e-3);
}

TEST_F(ItemChapterPointTest, TitleInTheMiddleFromExactly300PutsUnchosenFirst) {
    ItemChapterPoint* pre = Previous(400, {500, 300}, eEndMode::Down);
    ItemChapterPoint* item = NewItem();
    item->ShowPointNew(0, pre, Point(7, {Opt(1), Opt(2)}), Chosen(7, {1}));
    EXPECT_EQ(TitlePos(item), (Eng::Vec2{-50, 300}));  // the previous line ended going down
    ExpectSegments(item, {
                             {130, 300, 86, 110},  // option 2 (not chosen) comes first
                             {85, 109, 186, 110},  // its lock line
                             {130, 300, 68, 30},   // option 1
                             {68, 30, 268, 30},    // its option line
                             {268, 30, 348, 30},   // the last option's stub back to the main line
                         });
    EXPECT_EQ(Markers(item, 3), (MarkerList{{"mIvUnlock", 18}}));
    EXPECT_FLOAT_EQ(item->mItemWidth, 348);  // the middle return line does not subtract Px
    EXPECT_EQ(item->mLastPos, (Eng::Vec2{348, 30}));
    EXPECT_EQ(item->mEndMode, eEndMode::Medium);
    EXPECT_FLOAT_EQ(item->mAllWidth, 748);

    // Not ending going down, the title is centred on the previous end.
    ItemChapterPoint* pre2 = Previous(0, {0, 549}, eEndMode::Medium);
    ItemChapterPoint* item2 = NewItem();
    item2->ShowPointNew(0, pre2, Point(8, {Opt(1)}), Chosen(8, {1}));
    EXPECT_EQ(TitlePos(item2), (Eng::Vec2{0, 494}));
}

struct AboveCase {
    const char* name;
    eEndMode previousMode;                        // how the previous item ended
    std::shared_ptr<Qel::JChapterStructMap> sub;  // the last option's branch
    Eng::Vec2 title;                              // where the title sits
    float width;                                  // the item's width
};

TEST_F(ItemChapterPointTest, TitleAboveFromExactly550WithDeathEndingAndReturn) {
    const AboveCase cases[] = {
        {"centred, no branch", eEndMode::Medium, nullptr, {0, 495}, 380},
        {"raised, no branch: width from the item's origin", eEndMode::Down, nullptr, {-50, 550}, 330},
        {"raised, plain branch: width from the title",
         eEndMode::Down,
         Branch(eBranchType::BRANCH_NOR),
         {-50, 550},
         380},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemChapterPoint* pre = Previous(0, {0, 550}, c.previousMode);
        ItemChapterPoint* item = NewItem();
        item->ShowPointNew(0, pre,
                           Point(9, {Opt(1, Branch(eBranchType::BRANCH_DEAD)),
                                     Opt(2, Branch(eBranchType::BRANCH_END_NICE)), Opt(3, c.sub)}),
                           Chosen(9, {1, 2, 3}));
        EXPECT_EQ(TitlePos(item), c.title);
        const float px = c.title.x, py = c.title.y;
        ExpectSegments(item, {
                                 {px + 180, py, px + 136, py - 290},  // death
                                 {px + 136, py - 290, px + 336, py - 290},
                                 {px + 180, py, px + 118, py - 370},  // ending
                                 {px + 118, py - 370, px + 318, py - 370},
                                 {px + 180, py, px + 100, py - 450},  // back to the main line
                                 {px + 100, py - 450, px + 300, py - 450},
                                 {px + 300, py - 450, px + 380, py},
                             });
        EXPECT_EQ(Markers(item, 1), (MarkerList{{"mIvFail", 36}}));
        EXPECT_EQ(Markers(item, 3), (MarkerList{{"mIvDone", 18}}));
        EXPECT_EQ(Markers(item, 5), (MarkerList{{"mIvUnlock", 0}}));
        EXPECT_FLOAT_EQ(item->mItemWidth, c.width);
        EXPECT_EQ(item->mEndMode, eEndMode::Down);
    }
}

TEST_F(ItemChapterPointTest, NestedBranchIsOrderedFirstLaidOutInsideAndSewnBack) {
    // o3 leads into a branch with one branch point of its own (p1 chosen, p2 not).
    auto inner = Point(70, {Opt(11), Opt(12)});
    auto point = Point(7, {Opt(1), Opt(2), Opt(3, Branch(eBranchType::BRANCH_NOR, {inner}), 1201)});
    ItemChapterPoint* pre = Previous(390, {390, 240}, eEndMode::Down);
    ItemChapterPoint* item = NewItem();
    item->mFuncUnlockList = [](int conid) { return conid == 70 ? Chosen(70, {11}) : Chosen(conid, {}); };
    item->ShowPointNew(0, pre, point, Chosen(7, {1, 3}));

    // Order o3, o1, o2; all on the short fan (270) with the spread 24.
    ExpectSegments(item, {
                             {50, 295, 131, 565},   // o3
                             {131, 565, 331, 565},  // its option line
                             {331, 565, 411, 835},  // branch entry
                             {50, 295, 107, 485},   // o1
                             {107, 485, 307, 485},  // its option line
                             {307, 485, 837, 485},  // long line past the nested width (330 + 200)
                             {50, 295, 83, 405},    // o2
                             {82, 404, 183, 405},   // its lock line
                             {741, 835, 841, 835},  // seam out of the nested branch
                             {841, 835, 761, 485},  // and down to the main line
                         });
    EXPECT_EQ(Markers(item, 1), (MarkerList{{"mIvUnlock", 0}}));
    EXPECT_EQ(Markers(item, 4), (MarkerList{{"mIvUnlock", 24}}));

    ASSERT_EQ(item->NestedItems().size(), 1u);
    ItemChapterPoint* nested = item->NestedItems()[0];
    EXPECT_EQ(nested->node()->Parent(), item->node());
    EXPECT_FLOAT_EQ(X(nested), 411);  // after the branch entry
    EXPECT_EQ(nested->mParentOPID, 3);
    EXPECT_EQ(TitlePos(nested), (Eng::Vec2{-50, 835}));  // above: the entry ended at 835
    ExpectSegments(nested, {
                               {130, 835, 68, 465},   // p1
                               {68, 465, 268, 465},   // its option line
                               {268, 465, 330, 835},  // back up
                               {130, 835, 50, 385},   // p2
                               {49, 384, 150, 385},   // its lock line
                           });
    EXPECT_FLOAT_EQ(nested->mItemWidth, 330);

    EXPECT_FLOAT_EQ(item->mSubWidthMap.at(3), 330);
    EXPECT_EQ(item->mSubLastPosMap.at(3), (Eng::Vec2{741, 835}));
    EXPECT_FLOAT_EQ(item->mItemWidth, 837);
    EXPECT_EQ(item->mLastPos, (Eng::Vec2{837, 485}));
    EXPECT_FLOAT_EQ(item->mAllWidth, 1227);
    EXPECT_FLOAT_EQ(item->mSubAllWidth, 0);

    // The end label after it.
    Qel::JChapterStructMap chapter;
    chapter.index = 1;
    ItemChapterPoint* end = NewItem();
    end->ShowLastChapterPoint(item, chapter);
    EXPECT_FLOAT_EQ(X(end), 1227);
    EXPECT_EQ(end->mTvTitle->GetText(), "第1章结尾");
    EXPECT_EQ(TitlePos(end), (Eng::Vec2{80, 430}));
    ExpectSegments(end, {{0, 485, 80, 485}});
    EXPECT_FLOAT_EQ(end->mAllWidth, 1227 + 80 + 260 + 100);
    EXPECT_FLOAT_EQ(end->mItemWidth, 340);
}

TEST_F(ItemChapterPointTest, HighlightOnlyForTheStoredChapterAndTapsOnlyOnTheMainLine) {
    auto inner = Point(70, {Opt(11, nullptr, 0)});
    auto point = Point(7, {Opt(1, nullptr, 0), Opt(3, Branch(eBranchType::BRANCH_NOR, {inner}), 1201)});
    std::vector<int> tapped;
    int stored = 0;
    ItemChapterPoint* pre = Previous(0, {0, 100}, eEndMode::Down);
    ItemChapterPoint* item = NewItem();
    item->mStoreChapterIdID = 1201;
    item->mActionStore = [&] { ++stored; };
    item->mActionClick = [&](std::shared_ptr<JConInfo> c) { tapped.push_back(c->conid); };
    item->mFuncUnlockList = [](int conid) { return Chosen(conid, {11}); };
    item->ShowPointNew(0, pre, point, Chosen(7, {1, 3}));
    auto colour = [](Eng::Node* marker) { return marker->GetComponent<Eng::Image>()->color; };
    // o3 (to 1201) lights up; o1 (opchapterid 0) does not.
    EXPECT_EQ(colour(item->Segments()[1]->Children()[0]), ItemChapterPoint::CurrStoreColor);
    EXPECT_NE(colour(item->Segments()[4]->Children()[0]), ItemChapterPoint::CurrStoreColor);
    EXPECT_EQ(stored, 1);
    // The nested column has no stored chapter: nothing of it lights, even opchapterid 0.
    ItemChapterPoint* nested = item->NestedItems().at(0);
    EXPECT_EQ(nested->mStoreChapterIdID, 0);
    for (Eng::Node* seg : nested->Segments())
        for (Eng::Node* m : seg->Children()) EXPECT_NE(colour(m), ItemChapterPoint::CurrStoreColor);

    RunFor(1.1f);  // past the buttons' cool-down from the start of the game clock
    ASSERT_TRUE(Tap(nested->mBtnTitle->node()));
    Step();
    EXPECT_TRUE(tapped.empty());
    ASSERT_TRUE(Tap(item->mBtnTitle->node()));
    Step();
    EXPECT_EQ(tapped, std::vector<int>{7});

    item->ShowMainStore();
    EXPECT_EQ(item->mTvTitle->color, ItemChapterPoint::CurrStoreColor);
    EXPECT_EQ(item->mTvTitle->Settings().fontStyle, Eng::FontStyle::Bold);
    EXPECT_EQ(item->mBtnTitle->node()->GetComponent<Eng::Image>()->color, ItemChapterPoint::CurrStoreColor);
}

TEST_F(ItemChapterPointTest, PrimitivesSegmentLockAndWidth) {
    ItemChapterPoint* item = NewItem();
    Eng::Node* seg = item->GeneraLine({10, 10}, {10, 60});
    EXPECT_FLOAT_EQ(seg->Transform().LocalRotation().z, 90);
    EXPECT_FLOAT_EQ(seg->Transform().SizeDelta().x, 50);
    EXPECT_EQ(seg->Transform().Pivot(), (Eng::Vec2{0, 0}));
    EXPECT_FLOAT_EQ(item->GeneraLine({5, 5}, {5, 5})->Transform().LocalRotation().z, 0);
    EXPECT_FLOAT_EQ(item->GeneraLine({0, 0}, {-10, -10})->Transform().LocalRotation().z, -135);

    // A lock line runs 100 past |x| of its start, with the lock at 50.
    const Eng::Vec2 end = item->ShowLockLine({-20, 40});
    EXPECT_EQ(end, (Eng::Vec2{120, 40}));
    EXPECT_EQ(Markers(item, 3), (MarkerList{{"mIvLock", 50}}));
    EXPECT_FALSE(item->mIvLock->ActiveSelf());  // the template itself stays hidden

    item->SetItemWidth(100, {1, 2}, eEndMode::Up);
    item->SetItemWidth(100, {3, 4}, eEndMode::Down);  // not wider: nothing changes
    item->SetItemWidth(50, {5, 6}, eEndMode::Medium);
    EXPECT_FLOAT_EQ(item->mItemWidth, 100);
    EXPECT_EQ(item->mLastPos, (Eng::Vec2{1, 2}));
    EXPECT_EQ(item->mEndMode, eEndMode::Up);
}

}  // namespace
}  // namespace QelTest
