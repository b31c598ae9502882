// The autoplay on the real reading screen: it taps through a chapter's lines with the
// screen's own next button and writes every line shown, markup removed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "src/autoplay/Autoplayer.h"
#include "tests/src/reading/ReadTestScene.h"

namespace {

using Qel::Autoplayer;

class AutoplayReadingTest : public QelTest::ReadTestScene {};

TEST_F(AutoplayReadingTest, TapsThroughAChapterAndWritesEveryLineShown) {
    AddChapter(
        301, {Line(1, "夜里的校门。"), Line(2, "<color=#8B1E1E>铁门</color>在风里响。"), Line(3, "没有人。")},
        1);
    ASSERT_NE(Open(301), nullptr);
    Qel::Transcript transcript;
    ASSERT_TRUE(transcript.Open((mRoot / "t.txt").string()).ok());
    Autoplayer player(*app, Qel::AutoplayOptions{}, transcript);
    ASSERT_TRUE(RunUntil([&] { return ShownText() == "没有人。"; }, 20)) << ShownText();
    Step();
    std::ifstream in(mRoot / "t.txt");
    std::stringstream s;
    s << in.rdbuf();
    const std::string t = s.str();
    const std::string expected =
        "line narration | 夜里的校门。\nline narration | 铁门在风里响。\nline narration | 没有人。\n";
    EXPECT_NE(t.find(expected), std::string::npos) << t;
    EXPECT_EQ(player.State(), Autoplayer::eState::Playing);
}

}  // namespace
