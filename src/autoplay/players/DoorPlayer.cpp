// The door walk played as a player would: the flashlight back on whenever it went out (a
// tap on it), otherwise one slide upwards of about a second, which walks three steps.

#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/selectables/Toggle.h"
#include "src/autoplay/PanelPlayers.h"

namespace Qel {

namespace {

constexpr float START_Y = -300;  // above the flashlight
constexpr float JUMP = 150;      // the first move: past the step threshold at any scene scale
constexpr int MOVES = 62;        // one per frame
constexpr float MOVE_Y = 4;      // units per move
constexpr float SECONDS = MOVES / 60.0f;

bool PlayDoor(AutoplayInput& input, Eng::Node* root) {
    if (input.Busy()) return false;
    Eng::Node* light = FindDeep(root, "mTgFlashLight");
    auto* toggle = light ? light->GetComponent<Eng::Toggle>() : nullptr;
    if (toggle && Shown(light) && !toggle->IsOn()) return input.Tap(light);
    // Nothing to walk on yet (the scene comes a frame after the panel).
    Eng::Node* content = FindDeep(root, "PanelContent");
    if (!content || content->ChildCount() == 0) return false;
    std::vector<Eng::Vec2> points{{0, START_Y}};
    float y = START_Y + JUMP;
    for (int i = 0; i < MOVES; ++i, y += MOVE_Y) points.push_back({0, y});
    input.Drag(std::move(points), SECONDS);
    return true;
}

}  // namespace

void RegisterDoorPlayers() {
    RegisterPanelPlayer("UIDoorPanel", PlayDoor);
}

}  // namespace Qel
