// The developer jump screen over the demo's reading data: its information text, the
// refused inputs and the JumpCont it sends, and the background tap that closes it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/selectables/Button.h"
#include "engine/ui/selectables/InputField.h"
#include "src/core/EventUI.h"
#include "src/core/GlobalGameData.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/MsgCenter.h"
#include "src/core/UIManager.h"
#include "src/core/UIMsg.h"
#include "src/data/JumpInfo.h"
#include "src/ui/jump/UIJumpReadPanel.h"
#include "tests/src/ui/HomeTestScene.h"

namespace QelTest {
namespace {

using Qel::UIJumpReadPanel;

// Registered as a receiver for JumpCont, it copies the payload of each message, so a test can
// check the values after the dispatch has ended.
class JumpWatch final : public Qel::IMsgReceiver {
public:
    void ProcessMsg(int, Qel::MsgBase& msg) override {
        auto* ui = dynamic_cast<Qel::UIMsg*>(&msg);
        // A message that isn't a UIMsg makes the cast yield null, and the conditional turns that
        // into a null payload too, so one test covers both a foreign message and a UIMsg without a
        // JumpInfo.
        if (const auto* j = ui ? ui->DataAs<Qel::JumpInfo>() : nullptr) jumps.push_back(*j);
    }
    std::vector<Qel::JumpInfo> jumps;  // every JumpCont seen
};

class JumpReadPanelTest : public HomeTestScene {
protected:
    void SetUp() override {
        HomeTestScene::SetUp();
        // The map data has to load before Open looks up chapter 1201 in it; if loading fails, the
        // assertion leaves SetUp before the watch is registered.
        ASSERT_TRUE(Qel::GlobalGameData::Instance().InitMapData());
        Qel::MsgCenter::Instance().RegisterMsg(&watch, Qel::EventUI::JumpCont);
    }
    void TearDown() override {
        // The message centre is a singleton that was given a raw pointer to a fixture member, so
        // the watch is taken off before the fixture is destroyed.
        Qel::MsgCenter::Instance().UnRegisterAll(&watch);
        HomeTestScene::TearDown();
    }
    // Opens the panel as if chapter 1201 were being read at content 120105. The content record is
    // built here with just its id set. Callers check the result for null before using it.
    UIJumpReadPanel* Open() {
        auto data = std::make_shared<Qel::UIJumpReadPanelData>();
        data->ChapterMap = Qel::GlobalGameData::MapsReadData()->ChapterContainer().TryGetData(1201);
        data->ConInfo = std::make_shared<Qel::JConInfo>();
        data->ConInfo->conid = 120105;
        auto* panel = Qel::UIManager::Open<UIJumpReadPanel>(data);
        Step();
        return panel;
    }
    JumpWatch watch;
};

TEST_F(JumpReadPanelTest, ShowsWhereReadingStandsAndJumpsWithinTheCurrentChapter) {
    UIJumpReadPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->mTvChapter->GetText(),
              "当前章节id:1201\n当前父亲章节id:1101\n当前根章节id:1101\n当前内容id:120105");

    struct Case {
        const char* chapter;  // typed chapter id
        const char* content;  // typed content id
        const char* toast;    // the refusal shown; null when it jumps
    };
    // Each row reaches a refusal by its own input: a content id of blanks counts as missing even
    // with a chapter typed, 99999 has no chapter record, and "abc" is reported as id 0.
    const Case refused[] = {
        {"1101", "  ", UIJumpReadPanel::NO_CONTENT_ID},
        {"99999", "3", "找不到改章节信息，id:99999"},
        {"abc", "3", "找不到改章节信息，id:0"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.chapter);
        panel->mIfChapterID->SetText(c.chapter);
        panel->mIfConID->SetText(c.content);
        // Calls the handler directly, so these rows test the input checks without depending on a
        // button tap.
        panel->OnSureClick();
        Step();
        EXPECT_EQ(ToastText(), c.toast);
        EXPECT_TRUE(watch.jumps.empty());
        EXPECT_TRUE(Qel::UIManager::IsOpen(UIJumpReadPanel::Name));
        RunFor(2.0f);  // the toast goes
    }

    // Only a content id: within the chapter being read, not saved as the position.
    panel->mIfChapterID->SetText("");
    // The spaces around the number are deliberate: the jump is expected to carry plain 110203,
    // with 1201 filled in from the panel's data because the chapter field is empty.
    panel->mIfConID->SetText(" 110203 ");
    RunFor(1.1f);
    ASSERT_TRUE(Tap(panel->mBtnSure->node()));
    Step(2);
    // The refused rows left the list empty, so a size of one means this tap sent exactly one jump.
    ASSERT_EQ(watch.jumps.size(), 1u);
    EXPECT_EQ(watch.jumps[0].ChapterID, 1201);
    EXPECT_EQ(watch.jumps[0].ConID, 110203);
    EXPECT_FALSE(watch.jumps[0].AsyncStore);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIJumpReadPanel::Name));
}

TEST_F(JumpReadPanelTest, BackgroundTapClosesWithoutJumping) {
    UIJumpReadPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    // The tap is given in screen coordinates instead of through a node, so whatever lies at that
    // point receives it.
    TapScreen({40, 40});
    Step(2);
    EXPECT_FALSE(Qel::UIManager::IsOpen(UIJumpReadPanel::Name));
    EXPECT_TRUE(watch.jumps.empty());
}

}  // namespace
}  // namespace QelTest
