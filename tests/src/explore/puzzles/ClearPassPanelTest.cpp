// The clear puzzle (rubbing strokes counted from screen x, the blur steps, success only
// after the picture is sharp) and the pass puzzle (cells, deleting, the shake of a wrong
// code, the right code), driven by pointer and text input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/RawImage.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/UIManager.h"
#include "src/explore/UIClearPanel.h"
#include "src/explore/UIPassPanel.h"
#include "tests/src/ui/UITestScene.h"

namespace QelTest {
namespace {

using Qel::UIClearPanel;
using Qel::UIPassPanel;

// Opens one of the two puzzle panels through UIManager, feeds it pointer or text input one frame
// at a time, and then reads the panel's own fields to judge the result. Both open helpers point
// ActionDone at the same `done` counter, so a test can tell when success was reported and how many
// times. SetUp brings up the shared scene first and then registers both panel types, which has to
// happen before a helper opens one. The clear puzzle is driven by drags along x or its buttons,
// the pass puzzle by text sent to its input field.
class ClearPassPanelTest : public UITestScene {
protected:
    void SetUp() override {
        UITestScene::SetUp();
        Qel::UIManager::Register<UIClearPanel>();
        Qel::UIManager::Register<UIPassPanel>();
    }
    UIClearPanel* OpenClear(const std::string& url) {
        auto data = std::make_shared<Qel::UIClearPanelData>();
        data->PicUrl = url;
        data->ActionDone = [this] { ++done; };
        auto* panel = Qel::UIManager::Open<UIClearPanel>(data);
        Step(3);
        return panel;
    }
    UIPassPanel* OpenPass(const std::string& code, const std::string& tip) {
        auto data = std::make_shared<Qel::UIPassPanelData>();
        data->Password = code;
        data->PasswordTip = tip;
        data->ActionDone = [this] { ++done; };
        auto* panel = Qel::UIManager::Open<UIPassPanel>(data);
        Step();
        return panel;
    }
    // One drag through these screen x positions at mid height, a frame per position.
    void Drag(const std::vector<float>& xs) {
        auto& ev = app->Events();
        // The press and the release reuse the first and last positions, so the distance rubbed
        // comes from the moves in between. The list must not be empty, because front() and back()
        // are read unchecked.
        ev.PointerDown(0, {xs.front(), 500});
        Step();
        for (size_t i = 1; i < xs.size(); ++i) {
            ev.PointerMove(0, {xs[i], 500});
            Step();
        }
        ev.PointerUp(0, {xs.back(), 500});
        Step();
    }
    // The direction follows from comparing the ends, and `step` must be positive or the loop would
    // not end. The far end is included only when the step lands on it: Range(500, 690) stops at
    // 680.
    static std::vector<float> Range(float from, float to, float step = 20) {
        std::vector<float> xs;
        if (from <= to)
            for (float x = from; x <= to; x += step) xs.push_back(x);
        else
            for (float x = from; x >= to; x -= step) xs.push_back(x);
        return xs;
    }
    static std::vector<std::string> Cells(UIPassPanel* p) {
        std::vector<std::string> out;
        for (Eng::Text* t : p->mCells) out.push_back(t->GetText());
        return out;
    }
    int done = 0;
};

TEST_F(ClearPassPanelTest, RubbingStrokesCountEvery200PixelsOfX) {
    WriteDownloadedPng("puzzle/fog.png", 64, 48);
    struct Case {
        const char* name;
        std::vector<float> xs;  // the drag's screen x positions
        int strokes;            // rubs counted
        float size;             // blur size after the drag
    };
    // The turning point 760 is not repeated. Each leg covers 260 pixels, enough for one count of
    // 200 but not for two.
    std::vector<float> backAndForth = Range(500, 760);
    for (float x : Range(740, 500)) backAndForth.push_back(x);
    // With steps of 20 the single strokes end at 920, 740 and 680, so they cover 420, 240 and 180
    // pixels and count 2, 1 and 0 times. The size drops from 3 to 2 only when a second count is
    // reached.
    const Case cases[] = {
        {"one long stroke over 400 pixels counts twice", Range(500, 920), 2, 2},
        {"one counted stroke does nothing", Range(500, 750), 1, 3},
        {"left and right once each", backAndForth, 2, 2},
        {"too short", Range(500, 690), 0, 3},
    };
    // The counts are compared as absolute numbers, so each case opens its own panel and closes it
    // before the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIClearPanel* panel = OpenClear("puzzle/fog.png");
        ASSERT_NE(panel, nullptr);
        Drag(c.xs);
        EXPECT_EQ(panel->mDragCount, c.strokes);
        EXPECT_FLOAT_EQ(panel->mBlurData.blur_size, c.size);
        EXPECT_FALSE(panel->mDone);
        Qel::UIManager::Close(UIClearPanel::Name);
        Step(2);
    }
}

TEST_F(ClearPassPanelTest, ThreeRubsMakeThePictureSharpAndClosingReportsOnce) {
    WriteDownloadedPng("puzzle/fog.png", 64, 48);
    UIClearPanel* panel = OpenClear("puzzle/fog.png");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->mOriTexture, nullptr);
    EXPECT_NE(panel->mIvPicture->texture, nullptr);
    // The picture takes the pixel size of the file written above, 64 by 48.
    EXPECT_EQ(panel->mIvPicture->node()->Transform().SizeDelta(), (Eng::Vec2{64, 48}));
    RunFor(1.1f);
    EXPECT_FLOAT_EQ(panel->mIvPicture->color.a, 1);
    // Each drag covers 500 pixels and counts twice, so three drags give six counts. Two counts
    // take one step off the blur: 3, 2, 1, 0.
    for (int i = 0; i < 3; ++i) Drag(Range(400, 900, 25));
    EXPECT_FLOAT_EQ(panel->mBlurData.blur_size, 0);
    EXPECT_EQ(panel->mBlurData.blur_iteration, 0);
    EXPECT_TRUE(panel->mDone);
    EXPECT_GE(CountLogged("触摸+1"), 6);
    // Blurrier again does not take success back.
    panel->Blurrier();
    EXPECT_TRUE(panel->mDone);
    // Becoming sharp only sets mDone. The callback waits until the panel is closed, which is why
    // the counter is still 0 here and 1 after the tap.
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(Tap(panel->mBtnClose->node()));
    Step(2);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIClearPanel::Name));
}

TEST_F(ClearPassPanelTest, SharperButtonThreeTimesIsDoneAndAFourthDoesNothing) {
    WriteDownloadedPng("puzzle/fog.png", 64, 48);
    UIClearPanel* panel = OpenClear("puzzle/fog.png");
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 3; ++i) {
        // Checked before each tap, so success has to arrive with the third one and not earlier.
        EXPECT_FALSE(panel->mDone);
        ASSERT_TRUE(Tap(panel->mBtnReduce->node()));
        Step();
    }
    EXPECT_TRUE(panel->mDone);
    // The blur is already at zero, and a further tap must leave it there instead of taking the
    // values below it.
    ASSERT_TRUE(Tap(panel->mBtnReduce->node()));
    Step();
    EXPECT_FLOAT_EQ(panel->mBlurData.blur_size, 0);
    EXPECT_EQ(panel->mBlurData.blur_iteration, 0);
    EXPECT_FLOAT_EQ(panel->mBlurData.blur_spread, 0);
    ASSERT_TRUE(Tap(panel->mBtnAdd->node()));
    Step();
    EXPECT_FLOAT_EQ(panel->mBlurData.blur_size, 1);
}

TEST_F(ClearPassPanelTest, ClearWithoutPictureLogsAndNeverReports) {
    UIClearPanel* panel = OpenClear("");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Logged("模糊图片为空"));
    // The same drags that finish the puzzle when a picture is loaded; without one they must not
    // lead to a report on closing.
    for (int i = 0; i < 3; ++i) Drag(Range(400, 900, 25));
    RunFor(1.1f);
    ASSERT_TRUE(Tap(panel->mBtnClose->node()));
    Step(2);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIClearPanel::Name));
    EXPECT_EQ(done, 0);
}

TEST_F(ClearPassPanelTest, PassCellsFollowTheTypingAndAWrongCodeShakes) {
    UIPassPanel* panel = OpenPass("1217", "");
    ASSERT_NE(panel, nullptr);
    // An empty tip in the data falls back to the default text.
    EXPECT_EQ(panel->mTvTip->GetText(), UIPassPanel::DEFAULT_TIP);
    // The number of cells and the input limit both match the length of the code, four for "1217".
    ASSERT_EQ(panel->mCells.size(), 4u);
    EXPECT_EQ(panel->mIpPass->characterLimit, 4);
    // The field has focus as soon as the panel is open, so the text events below reach it without
    // a tap.
    EXPECT_TRUE(panel->mIpPass->IsFocused());

    app->Events().TextInput("12");
    Step();
    EXPECT_EQ(Cells(panel), (std::vector<std::string>{"1", "2", "", ""}));
    panel->mIpPass->SetText("1");  // a deletion clears from the right
    Step();
    EXPECT_EQ(Cells(panel), (std::vector<std::string>{"1", "", "", ""}));

    // Taken before the wrong code is entered, so that the end of the shake can be compared with
    // it.
    const Eng::Vec2 rest = panel->PanelPass->Transform().AnchoredPosition();
    // Appended to the "1" left in the field, this makes "1234". The fourth character completes the
    // entry and sets off the check.
    app->Events().TextInput("234");
    Step(3);
    EXPECT_TRUE(Logged("密码输入完毕，密码错误"));
    EXPECT_TRUE(panel->IsShaking());
    EXPECT_TRUE(Qel::UIManager::IsOpen(UIPassPanel::Name));
    EXPECT_EQ(panel->mIpPass->GetText(), "1234");  // stays to be edited
    RunFor(1.1f);
    EXPECT_FALSE(panel->IsShaking());
    EXPECT_EQ(panel->PanelPass->Transform().AnchoredPosition(), rest);
    EXPECT_EQ(done, 0);

    // Replaces the wrong entry with three characters, so the typed 7 completes "1217" and is what
    // triggers the second check.
    panel->mIpPass->SetText("121");
    app->Events().TextInput("7");
    Step(2);
    EXPECT_TRUE(Logged("密码输入完毕，密码正确"));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIPassPanel::Name));
}

TEST_F(ClearPassPanelTest, PassPromptAndCloseWithoutSuccess) {
    UIPassPanel* panel = OpenPass("ab", "她没有回家的那一天。");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->mTvTip->GetText(), "她没有回家的那一天。");
    app->Events().TextInput("AB");  // exact, case-sensitive
    Step(2);
    EXPECT_EQ(done, 0);
    RunFor(1.1f);
    ASSERT_TRUE(Tap(panel->mBtnClose->node()));
    Step(2);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIPassPanel::Name));
    // Closing after a wrong code must not count as success.
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace QelTest
