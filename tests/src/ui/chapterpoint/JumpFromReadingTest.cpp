// The jump screen reached the way a tester does: a long press on the reading screen's jump
// button opens it with the chapter and the item being read, and its jump takes the real
// reading panel to the item typed in.
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/UIManager.h"
#include "src/reading/PanelReadSetting.h"
#include "src/reading/UIReadPanel.h"
#include "src/ui/jump/UIJumpReadPanel.h"
#include "tests/src/reading/ReadTestScene.h"

namespace QelTest {
namespace {

constexpr int BRANCH_PARENT = 1;  // pchapterid of the test chapters: no title card

class JumpFromReadingTest : public ReadTestScene {
protected:
    void SetUp() override {
        ReadTestScene::SetUp();
        Qel::UIManager::Register<Qel::UIJumpReadPanel>();
    }
};

TEST_F(JumpFromReadingTest, LongPressOpensTheJumpScreenAndItsJumpMovesTheReading) {
    AddChapter(201, {Line(1, "第一行"), Line(2, "第二行")}, BRANCH_PARENT);
    AddChapter(202, {Line(5, "别的章节第一行"), Line(6, "别的章节第二行")}, BRANCH_PARENT);
    RunFor(0.5f);
    Qel::UIReadPanel* read = Open(201);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "第一行"; }));
    Qel::EventBus::Instance().Send(Qel::EventUI::OpenJumpCont, {true});
    Step();

    ASSERT_NE(read->mPanelReadSetting, nullptr);
    Eng::Node* button = read->mPanelReadSetting->mBtnTest->node();
    const Eng::Vec2 pixel =
        app->Root().UIToScreen(button->Transform().TransformPoint(button->Transform().GetRect().Center()));
    app->Events().PointerDown(0, pixel);
    RunFor(1.2f);
    app->Events().PointerUp(0, pixel);
    Step();
    auto* jump = Qel::UIManager::GetPanel<Qel::UIJumpReadPanel>();
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->mTvChapter->GetText(), "当前章节id:201\n当前父亲章节id:1\n当前根章节id:1\n当前内容id:1");

    jump->mIfChapterID->SetText("202");
    jump->mIfConID->SetText("6");
    RunFor(1.1f);
    ASSERT_TRUE(Tap(jump->mBtnSure->node()));
    EXPECT_TRUE(RunUntil([&] { return ShownText() == "别的章节第二行"; })) << ShownText();
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIJumpReadPanel::Name));
}

}  // namespace
}  // namespace QelTest
