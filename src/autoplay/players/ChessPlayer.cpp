// ChessPlayer: the picture sequence; "next" until the last picture is fully shown, then
// the close button.
#include "engine/scene/Node.h"
#include "engine/ui/images/RawImage.h"
#include "src/autoplay/AutoplayInput.h"
#include "src/autoplay/PanelPlayers.h"
#include "src/autoplay/players/PuzzlePlayers.h"

namespace Qel {

namespace {

bool FullyShown(Eng::Node* picture) {
    auto* graphic = picture ? picture->GetComponent<Eng::RawImage>() : nullptr;
    return graphic && graphic->color.a >= 1.0f;
}

bool PlayChess(AutoplayInput& input, Eng::Node* root) {
    Eng::Node* content = FindDeep(root, "PanelContent");
    if (!content || content->ChildCount() == 0) {
        // Nothing loaded: closing is all that is left once the pictures had their time.
        return input.PanelAge() > 3.0f && input.TapFirst(root, {"mBtnClose"});
    }
    if (FullyShown(content->Child(content->ChildCount() - 1))) return input.TapFirst(root, {"mBtnClose"});
    return input.TapFirst(root, {"mBtnNext"});
}

}  // namespace

void RegisterChessPlayers() {
    RegisterPanelPlayer("UIChessPanel", PlayChess);
}

}  // namespace Qel
