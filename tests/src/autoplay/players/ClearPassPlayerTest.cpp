// The autoplay plays the clear puzzle by rubbing it sharp and closing it, and the pass
// puzzle by the code its prompt gives away, with input events only; the codes it reads
// from texts.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "src/autoplay/Autoplayer.h"
#include "src/autoplay/players/ClearPassPlayer.h"
#include "src/core/UIManager.h"
#include "src/explore/UIClearPanel.h"
#include "src/explore/UIPassPanel.h"
#include "tests/src/autoplay/AutoplayScene.h"
#include "tests/src/ui/UITestScene.h"

namespace QelTest {
namespace {

using Qel::Autoplayer;

// Runs the autoplay against real clear and pass panels, then checks its code reader on its own.
// Each panel test opens a panel whose ActionDone raises a shared counter, and PlayUntil starts the
// autoplay on its first call and steps frames until the counter or the panel's closing shows the
// outcome. The table test needs no scene and calls CodeCandidates directly.
class ClearPassPlayerTest : public QelTest::AutoplayScene<UITestScene> {
protected:
    void SetUp() override {
        AutoplayScene::SetUp();
        Qel::UIManager::Register<Qel::UIClearPanel>();
        Qel::UIManager::Register<Qel::UIPassPanel>();
    }
    void OpenPass(const std::string& code, const std::string& tip) {
        auto data = std::make_shared<Qel::UIPassPanelData>();
        data->Password = code;
        data->PasswordTip = tip;
        data->ActionDone = [this] { ++done; };
        Qel::UIManager::Open<Qel::UIPassPanel>(data);
    }

    int done = 0;
};

TEST_F(ClearPassPlayerTest, RubsTheFogAwayAndClosesTheClearPuzzle) {
    WriteDownloadedPng("puzzle/window.png", 256, 192);
    auto data = std::make_shared<Qel::UIClearPanelData>();
    data->PicUrl = "puzzle/window.png";
    data->ActionDone = [this] { ++done; };
    Qel::UIManager::Open<Qel::UIClearPanel>(data);
    ASSERT_TRUE(PlayUntil([&] { return done == 1; }, 20)) << Written();
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIClearPanel::Name));
}

TEST_F(ClearPassPlayerTest, TypesTheDateThePromptGivesAway) {
    // The prompt ends at 十七 without 日, so the day must be read without its suffix: 十二月 gives 12
    // and 十七 gives 17.
    OpenPass("1217", "纸条上写着：密码是我的生日，十二月十七。");
    ASSERT_TRUE(PlayUntil([&] { return done == 1; }, 10)) << Written();
    EXPECT_FALSE(Qel::UIManager::IsOpen(Qel::UIPassPanel::Name));
    EXPECT_NE(Written().find("code 1217"), std::string::npos) << Written();
}

TEST_F(ClearPassPlayerTest, LeavesTheLockWhenItsGuessIsWrong) {
    OpenPass("0000", "门牌上写着 4321。");
    // Waits for the panel to close, not for the counter: 4321 does not match 0000, and the zero
    // count below tells giving up from solving.
    ASSERT_TRUE(PlayUntil([&] { return !Qel::UIManager::IsOpen(Qel::UIPassPanel::Name); }, 10)) << Written();
    EXPECT_EQ(done, 0);
}

TEST(CodeCandidatesTest, DigitRunsAndDatesOfTheCodesLength) {
    struct Case {
        std::vector<std::string> texts;
        int length;
        std::vector<std::string> codes;
    };
    // Single digits in a date are padded, so 3月5号 gives 0305, but a lone 7 is not padded to two.
    // The five digits of 13800 are not cut to four, and 二十月 would be month 20, so neither yields a
    // code.
    const Case cases[] = {
        {{"十二月十七日那一格"}, 4, {"1217"}},
        {{"黑板上的日期停在去年的十二月十七日。"}, 4, {"1217"}},
        {{"3月5号", "房间 0412"}, 4, {"0305", "0412"}},
        {{"12月17日"}, 4, {"1217"}},
        {{"电话 13800", "二十月一日"}, 4, {}},
        {{"她没有回家的那一天。"}, 4, {}},
        {{"7", "42"}, 2, {"42"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.front());
        // Compares whole vectors, so the order of the codes and any duplicate count too.
        EXPECT_EQ(Qel::CodeCandidates(c.texts, c.length), c.codes);
    }
}

}  // namespace
}  // namespace QelTest
