// The scene of the mini games' tests: the shared screens' scene with the games' panels
// installed, a receiver of achievement messages and a few picture helpers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/core/IMsgReceiver.h"
#include "src/data/JPanoramaPropInfo.h"
#include "tests/src/ui/UITestScene.h"

namespace QelTest {

// Collects the keys of the achievement messages sent while it lives.
class AchievementWatch final : public Qel::IMsgReceiver {
public:
    AchievementWatch();
    ~AchievementWatch() override;
    void ProcessMsg(int, Qel::MsgBase& msg) override;
    std::vector<std::string> keys;  // the keys in order
};

class PuzzleTestScene : public UITestScene {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    // A picture of 3 x 3 blocks under the downloaded files; block (column i, row j from
    // the bottom) has the colour BlockColour(i, j).
    void WriteBlockPicture(const std::string& relative, int w, int h);
    static Eng::Color BlockColour(int i, int j);
    static std::shared_ptr<Qel::JPanoramaPropPicSound> PicSound(const std::string& img,
                                                                const std::string& sound = "");
    // The toast's text ("" without one).
    std::string ToastText();
};

}  // namespace QelTest
