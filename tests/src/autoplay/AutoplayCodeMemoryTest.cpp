// The code lock's player finds a code the story told before, when neither the lock's
// prompt nor the screen holds one: the autoplay remembers the lines it has read.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "src/autoplay/Autoplayer.h"
#include "src/core/UIManager.h"
#include "src/explore/UIPassPanel.h"
#include "tests/src/reading/ReadTestScene.h"

namespace {

using Qel::Autoplayer;

class AutoplayCodeMemoryTest : public QelTest::ReadTestScene {};

TEST_F(AutoplayCodeMemoryTest, TheCodeLockGetsTheDateReadEarlierInTheStory) {
    Qel::UIManager::Register<Qel::UIPassPanel>();
    AddChapter(
        301,
        {Line(1, "黑板上的日期停在去年的十二月十七日。"), Line(2, "门牌上没有号码。"), Line(3, "没有人。")},
        1);
    ASSERT_NE(Open(301), nullptr);
    Qel::Transcript transcript;
    ASSERT_TRUE(transcript.Open((mRoot / "t.txt").string()).ok());
    Autoplayer player(*app, Qel::AutoplayOptions{}, transcript);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "没有人。"; }, 20)) << ShownText();
    Step();
    int done = 0;
    auto data = std::make_shared<Qel::UIPassPanelData>();
    data->Password = "1217";
    data->PasswordTip = "她没有回家的那一天。";
    data->ActionDone = [&] { ++done; };
    ASSERT_NE(Qel::UIManager::Open<Qel::UIPassPanel>(data), nullptr);
    ASSERT_TRUE(RunUntil([&] { return done == 1; }, 10));
    std::ifstream in(mRoot / "t.txt");
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("\ncode 1217\n"), std::string::npos) << s.str();
}

}  // namespace
