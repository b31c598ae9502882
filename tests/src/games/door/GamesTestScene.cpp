// GamesTestScene: the games' scene, message counters and pointer helpers.
#include "tests/src/games/door/GamesTestScene.h"

#include "engine/core/Random.h"
#include "engine/media/MediaComponents.h"
#include "engine/scene/UIRoot.h"
#include "engine/scene/events/EventSystem.h"
#include "src/core/EventBus.h"
#include "src/core/EventUI.h"
#include "src/core/MsgCenter.h"
#include "src/core/SPUtils.h"
#include "src/core/UIMsg.h"
#include "src/games/InstallGames.h"

namespace QelTest {

// Adds the media components, the game panels and message counting to the shared UI scene, and
// turns gestures given in UI points into pointer events followed by a frame. Messages from
// MsgCenter arrive in ProcessMsg, while ResumeWeather comes over the event bus and has its own
// counter.
void GamesTestScene::SetUp() {
    UITestScene::SetUp();
    Eng::RegisterMediaComponents();
    Qel::InstallGames();
    // A fixed seed makes random delays and targets repeat from run to run.
    Eng::Random::Seed(7);
    for (int id : {Qel::EventUI::UINextCont, Qel::EventUI::RetryGame, Qel::EventUI::SteamUnlockAch})
        Qel::MsgCenter::Instance().RegisterMsg(this, id);
    Qel::EventBus::Instance().AddHandler(Qel::EventUI::ResumeWeather,
                                         [this](int, const Qel::EventBus::Params&) { ++mResumeWeather; });
}

void GamesTestScene::TearDown() {
    // MsgCenter outlives the test object, so the receiver has to be taken out before it is
    // destroyed.
    Qel::MsgCenter::Instance().UnRegisterAll(this);
    UITestScene::TearDown();
}

void GamesTestScene::ProcessMsg(int eventId, Qel::MsgBase& msg) {
    ++mMsgs[eventId];
    // The key is stored only when the payload is a string; otherwise the message is just counted.
    if (eventId == Qel::EventUI::SteamUnlockAch)
        if (auto* m = dynamic_cast<Qel::UIMsg*>(&msg))
            if (const std::string* key = m->DataAs<std::string>()) mAchievements.push_back(*key);
}

void GamesTestScene::Press(Eng::Vec2 ui) {
    app->Events().PointerDown(0, app->Root().UIToScreen(ui));
    Step();
}

void GamesTestScene::MoveTo(Eng::Vec2 ui) {
    app->Events().PointerMove(0, app->Root().UIToScreen(ui));
    Step();
}

void GamesTestScene::Release(Eng::Vec2 ui) {
    app->Events().PointerUp(0, app->Root().UIToScreen(ui));
    Step();
}

Eng::Vec2 GamesTestScene::DragFor(Eng::Vec2 from, Eng::Vec2 step, float seconds) {
    Press(from);
    Eng::Vec2 at = from;
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        at = Eng::Vec2{at.x + step.x, at.y + step.y};
        MoveTo(at);
    }
    // The last position, where the caller can release or move on without a jump.
    return at;
}

}  // namespace QelTest
