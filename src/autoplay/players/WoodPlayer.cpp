// WoodPlayer: the wooden-man game as a careful player plays it: it walks (press and slide
// up) only from the start of a song, while the doll still shows its back, and stops well
// before the song can end; through the watch it stands still.
#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "engine/ui/images/SpriteSheetAnimation.h"
#include "src/autoplay/AutoplayInput.h"
#include "src/autoplay/PanelPlayers.h"
#include "src/autoplay/players/PuzzlePlayers.h"

namespace Qel {

namespace {

// The walk of one song: long enough for many steps, short enough to end before the song
// does (its lines take 2.8 s to appear, the song itself lasts longer).
constexpr float WALK_SECONDS = 3.2f;

bool PlayWood(AutoplayInput& input, Eng::Node* root) {
    Eng::Node* role = FindDeep(root, "mIvRole");
    Eng::Node* lines = FindDeep(root, "PanelText");
    auto* sheet = role ? role->GetComponent<Eng::SpriteSheetAnimation>() : nullptr;
    if (!sheet || !lines || lines->ChildCount() == 0) return false;
    // Turning, watching or caught: stand still.
    if (sheet->CurrentFrame() != 0) return false;
    // A song has just begun: its first line is still fading in.
    auto* first = lines->Child(0)->GetComponent<Eng::Text>();
    if (!first || first->color.a <= 0 || first->color.a >= 1) return false;
    std::vector<Eng::Vec2> points;
    for (int k = 0; k <= 120; ++k) points.push_back({0, -360 + 4.0f * k});
    input.Drag(std::move(points), WALK_SECONDS);
    return true;
}

}  // namespace

void RegisterWoodPlayers() {
    RegisterPanelPlayer("UIWood123Panel", PlayWood);
}

}  // namespace Qel
