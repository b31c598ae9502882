// A flowchart drawn by the real renderer off screen: a column with a nested branch and a
// death, a column with three endings (one leading to the saved chapter), the end label.
// The pixels under the lines and markers carry the theme's colours on the dark backdrop.
// With QEL_CHART_SHOTS set to a folder the frame is also written there as flowchart.png
// (scripts/shots-flowchart).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/SdlBackend.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/template/TemplateLibrary.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/Image.h"
#include "engine/ui/selectables/Button.h"
#include "src/core/GlobalGameData.h"
#include "src/core/UIManager.h"
#include "src/core/panels/UIChapterListPanelData.h"
#include "src/net/Api.h"
#include "src/ui/chapter/ItemChapter.h"
#include "src/ui/chapter/ItemChapterPoint.h"
#include "src/ui/chapter/PanelChapterPoint.h"
#include "src/ui/chapter/UIChapterListPanel.h"
#include "tests/src/ui/HomeTestScene.h"
#include "tests/src/ui/OffscreenScene.h"
#include "tests/src/ui/UITestScene.h"

namespace QelTest {
namespace {

using Qel::eBranchType;
using Qel::ItemChapterPoint;

constexpr int W = 1280, H = 720;  // window pixels

std::shared_ptr<Qel::JOption> Opt(int opid, eBranchType type, bool sub, int to = 0,
                                  std::vector<std::shared_ptr<Qel::JConInfo>> nodes = {}) {
    auto o = std::make_shared<Qel::JOption>();
    o->opid = opid;
    o->opchapterid = to;
    if (sub) {
        o->subinfo = std::make_shared<Qel::JChapterStructMap>();
        o->subinfo->stype = type;
        o->subinfo->nodelist = std::move(nodes);
    }
    return o;
}
std::shared_ptr<Qel::JConInfo> Point(int conid, const char* text,
                                     std::vector<std::shared_ptr<Qel::JOption>> options) {
    auto c = std::make_shared<Qel::JConInfo>();
    c->conid = conid;
    c->cont = text;
    c->optionlist = std::move(options);
    return c;
}
ItemChapterPoint::UnlockList Chosen(std::vector<int> opids) {
    ItemChapterPoint::UnlockList list;
    for (int id : opids) {
        auto u = std::make_shared<Qel::JChatperPointInfo>();
        u->opid = id;
        list.push_back(u);
    }
    return list;
}

class ChartRenderTest : public OffscreenScene<UITestScene> {
protected:
    void SetUp() override {
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        UITestScene::SetUp();
    }
    Eng::Vec2 ScreenCenter(Eng::Node* n) {
        return app->Root().UIToScreen(n->Transform().WorldRect().Center());
    }
    Eng::Color At(const Eng::Texture& frame, Eng::Vec2 px) {
        return frame.GetPixel(static_cast<int>(px.x), static_cast<int>(px.y));
    }
};

float Brightness(Eng::Color c) {
    return (c.r + c.g + c.b) / 3;
}

TEST_F(ChartRenderTest, LinesMarkersAndHighlightDrawInTheThemeColours) {
    Eng::Node* layer = Eng::UIRoot::Current()->Layer(Eng::UILayer::Common);
    Eng::Node* back = Eng::Node::Create("Back", layer);
    back->Transform().SetAnchors({0, 0}, {1, 1});
    back->Transform().SetSizeDelta({0, 0});
    back->AddComponent<Eng::Image>()->color = {0.055f, 0.055f, 0.07f, 1};
    Eng::Node* content = Eng::Node::Create("Content", layer);
    content->Transform().SetAnchors({0, 0}, {0, 0});
    content->Transform().SetPivot({0, 0});
    // As in the flowchart element: a tall content drawn at three quarters.
    content->Transform().SetAnchoredPosition({40, 60});
    content->Transform().SetSizeDelta({2500, 1050});
    content->Transform().SetLocalScale({0.75f, 0.75f, 1});
    ItemChapterPoint::ItemFactory factory = [](Eng::Node* parent) -> Eng::Node* {
        auto made = Eng::TemplateLibrary::Instance().Instantiate(ItemChapterPoint::TEMPLATE, parent);
        return made.ok() ? made.value() : nullptr;
    };
    auto make = [&] {
        ItemChapterPoint* item = ItemChapterPoint::Make(factory, content);
        item->mFuncItemObj = factory;
        item->mFuncUnlockList = [](int) { return Chosen({31}); };
        return item;
    };

    Qel::JChapterStructMap chapter;
    chapter.title = "第三章 零点的钟声";
    chapter.index = 3;
    ItemChapterPoint* title = make();
    title->ShowFirstItem(chapter);
    auto inner = Point(30, "楼梯多出了一级",
                       {Opt(31, eBranchType::BRANCH_NOR, false), Opt(32, eBranchType::BRANCH_NOR, false)});
    ItemChapterPoint* stairs = make();
    stairs->ShowPointNew(
        0, title,
        Point(10, "上楼还是回教室",
              {Opt(11, eBranchType::BRANCH_NOR, true, 1201, {inner}),
               Opt(12, eBranchType::BRANCH_DEAD, true, 1301), Opt(13, eBranchType::BRANCH_NOR, false)}),
        Chosen({11, 12}));
    ItemChapterPoint* bell = make();
    bell->mStoreChapterIdID = 1104;
    bell->ShowPointNew(1, stairs,
                       Point(20, "钟声就要响了",
                             {Opt(21, eBranchType::BRANCH_NOR, false, 1104),
                              Opt(22, eBranchType::BRANCH_END_NICE, true, 1401),
                              Opt(23, eBranchType::BRANCH_END_NOR, true, 1402),
                              Opt(24, eBranchType::BRANCH_END_BAD, true, 1403)}),
                       Chosen({21, 22, 23, 24}));
    ItemChapterPoint* end = make();
    end->ShowLastChapterPoint(bell, chapter);
    RunFor(0.3f);

    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    if (const char* dir = std::getenv("QEL_CHART_SHOTS")) {
        const std::string file = (std::filesystem::path(dir) / "flowchart.png").string();
        EXPECT_TRUE(backend->SaveScreenshot(app->Root(), file).ok());
    }

    // Every segment is a light line on the dark backdrop a third of the way along (its
    // middle may be under a marker).
    int lines = 0;
    for (ItemChapterPoint* item : {title, stairs, stairs->NestedItems().at(0), bell, end})
        for (Eng::Node* seg : item->Segments()) {
            const Eng::Vec2 a = seg->Transform().TransformPoint({0, 2});
            const Eng::Vec2 b = seg->Transform().TransformPoint({seg->Transform().SizeDelta().x, 2});
            const Eng::Vec2 mid = app->Root().UIToScreen(a + (b - a) * (1.0f / 3));
            if (mid.x < 0 || mid.y < 0 || mid.x >= W || mid.y >= H) continue;
            ++lines;
            EXPECT_GT(Brightness(At(*frame, mid)), 0.25f) << seg->Name() << " at " << mid.x << "," << mid.y;
        }
    EXPECT_GT(lines, 15);
    EXPECT_LT(Brightness(At(*frame, {W - 20.0f, 20})), 0.1f);  // the backdrop itself

    auto markers = [](ItemChapterPoint* item, const char* name) {
        std::vector<Eng::Node*> out;
        for (Eng::Node* seg : item->Segments())
            for (Eng::Node* m : seg->Children())
                if (m->Name() == name) out.push_back(m);
        return out;
    };
    // The death: red, beside its white cross.
    auto fail = markers(stairs, "mIvFail");
    ASSERT_EQ(fail.size(), 1u);
    const Eng::Color red = At(*frame, app->Root().UIToScreen(fail[0]->Transform().TransformPoint({10, 0})));
    EXPECT_GT(red.r, 0.35f);
    EXPECT_GT(red.r, red.g * 2);
    // The three endings: gold cores, the one leading to the saved chapter in the highlight.
    auto done = markers(bell, "mIvDone");
    ASSERT_EQ(done.size(), 3u);
    int gold = 0, ringsLit = 0;
    for (Eng::Node* m : done) {
        const Eng::Color core = At(*frame, ScreenCenter(m));
        if (core.r > 0.6f && core.g > 0.45f && core.b < core.g) ++gold;
        // The ring takes the highlight; the core keeps the template's gold.
        const Eng::Color ring = At(*frame, app->Root().UIToScreen(m->Transform().TransformPoint({14.5f, 0})));
        if (ring.r > 0.45f && ring.g < 0.25f) ++ringsLit;
    }
    EXPECT_EQ(gold, 3);
    EXPECT_EQ(ringsLit, 0);  // endings are not option markers that light up
    // The option leading into the saved chapter lights up; the others stay gold.
    auto chosenMarks = markers(bell, "mIvUnlock");
    ASSERT_EQ(chosenMarks.size(), 1u);
    const Eng::Color hot = At(*frame, ScreenCenter(chosenMarks[0]));
    EXPECT_NEAR(hot.r, ItemChapterPoint::CurrStoreColor.r, 0.06f);
    EXPECT_NEAR(hot.g, ItemChapterPoint::CurrStoreColor.g, 0.06f);
    for (Eng::Node* m : markers(stairs, "mIvUnlock")) {
        const Eng::Color c = At(*frame, ScreenCenter(m));
        EXPECT_GT(c.g, 0.45f);
    }
    // Unchosen options end in grey locks.
    auto locks = markers(stairs, "mIvLock");
    ASSERT_FALSE(locks.empty());
    const Eng::Color grey = At(*frame, app->Root().UIToScreen(locks[0]->Transform().TransformPoint({9, 0})));
    EXPECT_NEAR(grey.r, grey.b, 0.08f);
    EXPECT_GT(Brightness(grey), 0.25f);
}

class ChartPanelRenderTest : public OffscreenScene<HomeTestScene> {
protected:
    void SetUp() override {
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        HomeTestScene::SetUp();
    }
};

// The element as the chapter list opens it for the first chapter once its choice was made:
// the header over the blurred list, the chart in the middle, the progress below.
TEST_F(ChartPanelRenderTest, TheFlowchartOverTheBlurredChapterList) {
    ASSERT_NE(LogInNewPlayer(), nullptr);
    ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
    ASSERT_TRUE(CallServer(Qel::Api::StartRead));
    auto first = Qel::GlobalGameData::MapsReadData()->ChapterStructContainer().TryGetData(1101);
    ASSERT_TRUE(first && !first->nodelist.empty());
    const auto& point = *first->nodelist[0];
    ASSERT_TRUE(
        CallServer(Qel::Api::CommitOption, {{"chapterid", std::to_string(point.chapterid)},
                                            {"conid", std::to_string(point.conid)},
                                            {"opid", std::to_string(point.optionlist.back()->opid)}}));
    auto data = std::make_shared<Qel::UIChapterListPanelData>();
    data->FromHome = true;
    auto* list = Qel::UIManager::Open<Qel::UIChapterListPanel>(data);
    ASSERT_TRUE(StepUntil([&] { return list->Items().size() == 3; }));
    RunFor(1.1f);
    list->Items()[0]->mBtnThis->onClick->Invoke();
    Qel::PanelChapterPoint* chart = list->ChapterPoint();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(StepUntil([&] { return chart->Items().size() >= 3 && !chart->IsLayingOut(); }));
    RunFor(0.6f);
    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    if (const char* dir = std::getenv("QEL_CHART_SHOTS")) {
        const std::string file = (std::filesystem::path(dir) / "flowchart_panel.png").string();
        EXPECT_TRUE(backend->SaveScreenshot(app->Root(), file).ok());
    }
    // The chapter title in gold at the top, the chart's lines in the middle band.
    const Eng::Vec2 titleAt =
        app->Root().UIToScreen(chart->mTvChapterTitle->node()->Transform().WorldRect().Center());
    int goldRow = 0;
    for (int dx = -200; dx <= 200; dx += 2) {
        const Eng::Color c = frame->GetPixel(static_cast<int>(titleAt.x) + dx, static_cast<int>(titleAt.y));
        if (c.r > 0.5f && c.g > 0.4f && c.b < c.g) ++goldRow;
    }
    EXPECT_GT(goldRow, 5);
    int lit = 0;
    for (Eng::Node* seg : chart->Items()[1]->Segments()) {
        const Eng::Vec2 a = seg->Transform().TransformPoint({0, 2});
        const Eng::Vec2 b = seg->Transform().TransformPoint({seg->Transform().SizeDelta().x, 2});
        const Eng::Vec2 px = app->Root().UIToScreen(a + (b - a) * (1.0f / 3));
        if (px.x < 0 || px.y < 0 || px.x >= W || px.y >= H) continue;
        if (Brightness(frame->GetPixel(static_cast<int>(px.x), static_cast<int>(px.y))) > 0.25f) ++lit;
    }
    EXPECT_GT(lit, 2);
}

}  // namespace
}  // namespace QelTest
