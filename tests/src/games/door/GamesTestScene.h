// A headless frame for the mini games: the shared screens' scene with the media
// components, the games' panels, a seeded random stream, the messages the games send
// counted, and pointer gestures fed through the event system frame by frame.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "src/core/IMsgReceiver.h"
#include "tests/src/ui/UITestScene.h"

namespace QelTest {

class GamesTestScene : public UITestScene, public Qel::IMsgReceiver {
protected:
    void SetUp() override;
    void TearDown() override;
    void ProcessMsg(int eventId, Qel::MsgBase& msg) override;

    // Pointer input in UI points (origin at the screen centre, y up); each call is one
    // event followed by one frame.
    void Press(Eng::Vec2 ui);
    void MoveTo(Eng::Vec2 ui);
    void Release(Eng::Vec2 ui);
    // Presses at `from` and moves by `step` every frame for `seconds` (still pressed after).
    Eng::Vec2 DragFor(Eng::Vec2 from, Eng::Vec2 step, float seconds);

    std::map<int, int> mMsgs;                // messages received, by id
    std::vector<std::string> mAchievements;  // SteamUnlockAch payloads
    int mResumeWeather = 0;                  // ResumeWeather sent on the bus
};

}  // namespace QelTest
