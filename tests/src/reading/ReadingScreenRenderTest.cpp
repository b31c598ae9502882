// The reading screen drawn offscreen: a typed line is legible bone-white text on the
// text box, the speaker's plate carries its colour, and a line being typed shows only
// the characters the head has passed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/app/SdlBackend.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/text/Font.h"
#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/ui/images/Image.h"
#include "src/core/MsgUIOption.h"
#include "src/core/QelUtils.h"
#include "src/data/JConInfo.h"
#include "src/data/JRoleMap.h"
#include "src/reading/PanelCont.h"
#include "src/reading/PanelReadOption.h"
#include "src/reading/TypewriterText.h"
#include "tests/src/reading/ReadingTestScene.h"
#include "tests/src/ui/OffscreenScene.h"

namespace QelTest {
namespace {

// Draws dialogue and choices through the real backend and judges them by counting pixels close to
// an expected colour inside a node's rectangle. Each test builds its record from JSON, hands it to
// the panel, lets frames pass and captures the result. CountNear links the two worlds by turning a
// node's UI corners into frame pixels. The counts are lower bounds, apart from the half-typed
// line, which is measured against the finished one.
constexpr int W = 960, H = 540;

class ReadingScreenRenderTest : public QelTest::OffscreenScene<ReadingTestScene> {
protected:
    void SetUp() override {
        if (const std::string why = OpenWindow(W, H); !why.empty()) GTEST_SKIP() << why;
        // The texts are Chinese, so without a font that has the glyphs the pixel counts would say
        // nothing about the panel; the test is skipped instead of failing.
        if (!Eng::Font::Default()) GTEST_SKIP() << "no CJK font installed";
        ReadingTestScene::SetUp();
        // The dialogue record refers to this role by id 7, and its colour is the one the plate
        // check looks for. It must follow the base SetUp, which creates ctx.
        ctx->base->roles = {Make<Qel::JRoleMap>(R"({"roleid": 7, "rolename": "林默", "color": "C8A45A"})")};
    }
    // Pixels of the node's rect on the captured frame that are close to `c`.
    int CountNear(const Eng::Texture& frame, Eng::Node* node, Eng::Color c, float tol) {
        const Eng::Rect r = node->Transform().GetRect();
        // UI y grows upwards and frame y downwards, so the corner with yMax becomes the top left
        // pixel and the one with yMin the bottom right.
        const Eng::Vec2 a =
            app->Root().UIToScreen(node->Transform().TransformPoint(Eng::Vec2{r.xMin(), r.yMax()}));
        const Eng::Vec2 b =
            app->Root().UIToScreen(node->Transform().TransformPoint(Eng::Vec2{r.xMax(), r.yMin()}));
        int n = 0;
        // Clamped to the frame, so a node partly off screen counts only its visible part and one
        // wholly outside gives 0.
        for (int y = std::max(0, static_cast<int>(a.y)); y < std::min(frame.Height(), static_cast<int>(b.y));
             ++y)
            for (int x = std::max(0, static_cast<int>(a.x));
                 x < std::min(frame.Width(), static_cast<int>(b.x)); ++x) {
                const Eng::Color p = frame.GetPixel(x, y);
                // Every channel must be within the tolerance by itself. For white and 0.12 that
                // means each one above 0.88.
                n += std::fabs(p.r - c.r) < tol && std::fabs(p.g - c.g) < tol && std::fabs(p.b - c.b) < tol
                         ? 1
                         : 0;
            }
        return n;
    }
};

TEST_F(ReadingScreenRenderTest, ATypedLineIsLegibleAndTheHeadHidesWhatFollows) {
    Eng::Node* panel = ReadPanel();
    ASSERT_NE(panel, nullptr);
    auto* cont = panel->Find<Qel::PanelCont>("PanelCont");
    auto item = Make<Qel::JConInfo>(R"({"conid": 1, "type": 1, "roledata": {"say": {"roleid": 7}}})");
    item->cont = "走廊尽头的灯又亮了一次，像是有人在那边等我们。";
    // The display text and its length are worked out from cont here, before ShowCont receives the
    // record.
    item->ShowText = Qel::QelUtils::ConverRichText(item->cont);
    item->TextLength = Qel::QelUtils::CaculateDilogLength(item->cont);
    cont->ShowCont(*item, 10.0f, nullptr);
    cont->mTvCont->SetHeadCharSmoothIndex(3.0f);  // characters 0..1 shown, 2 fading
    Step(2);
    auto early = backend->Capture(app->Root());
    ASSERT_NE(early, nullptr);
    // Ends the typing, so the second capture holds the whole line and serves as the measure for
    // the first.
    cont->DOPlayDone();
    Step(2);
    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    // Saves the frame for viewing only when the variable names a folder. The result of the save is
    // dropped on purpose, so a failed write can't fail the test.
    if (const char* dir = std::getenv("QEL_READING_SHOT"))
        (void)frame->SavePng(std::string(dir) + "/reading.png");

    Eng::Node* line = cont->mTvCont->node();
    const int shown = CountNear(*frame, line, Eng::Color::White(), 0.12f);
    EXPECT_GT(shown, 500) << "the line's strokes are drawn in near-white";
    // The line has 23 characters and at most 3 are visible in the early frame, about 13 percent,
    // which stays under the limit of a fifth even though strokes differ in number.
    EXPECT_LT(CountNear(*early, line, Eng::Color::White(), 0.12f), shown / 5)
        << "while typing, only the first characters show";
    // The plate's rim is drawn in the role's colour around its name.
    const Eng::Color plate{0xC8 / 255.0f, 0xA4 / 255.0f, 0x5A / 255.0f, 1};
    EXPECT_GT(CountNear(*frame, cont->mIvRoleBack->node(), plate, 0.08f), 150);
}

}  // namespace
}  // namespace QelTest

namespace QelTest {
namespace {

TEST_F(ReadingScreenRenderTest, ChoicesStandOutOverTheDimmedStory) {
    Eng::Node* panel = ReadPanel();
    ASSERT_NE(panel, nullptr);
    auto* option = panel->Find<Qel::PanelReadOption>("PanelReadOption");
    // With optime 8, the run of 1 s below brings the countdown to 1/8.
    auto con = Make<Qel::JConInfo>(
        R"({"conid": 1003, "type": 1, "optype": 1, "optime": 8,
            "optionlist": [{"opid": 11, "title": "推开那扇门"}, {"opid": 12, "title": "回到楼梯口"}]})");
    option->ShowOption(std::make_shared<Qel::MsgUIOption>(con, 101), nullptr);
    RunFor(1.0f);
    auto frame = backend->Capture(app->Root());
    ASSERT_NE(frame, nullptr);
    if (const char* dir = std::getenv("QEL_READING_SHOT"))
        (void)frame->SavePng(std::string(dir) + "/options.png");
    // Titles are summed over all the option buttons, so this shows that choices are legible, not
    // that each single one is.
    int lit = 0;
    for (Eng::Node* button : option->PanelOption->Children())
        lit += CountNear(*frame, button, Eng::Color{0xE8 / 255.0f, 0xE2 / 255.0f, 0xD6 / 255.0f, 1}, 0.12f);
    EXPECT_GT(lit, 40) << "the option titles are drawn in bone white";
    // The countdown bar has filled an eighth of the way in gold.
    const Eng::Color gold{0xC8 / 255.0f, 0xA4 / 255.0f, 0x5A / 255.0f, 1};
    // The whole bar is searched but only the filled part is gold, hence the low limit.
    EXPECT_GT(CountNear(*frame, option->mIvProgress->node(), gold, 0.1f), 10);
}

}  // namespace
}  // namespace QelTest
