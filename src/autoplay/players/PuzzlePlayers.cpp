// The puzzle screens' players, registered together.
#include "src/autoplay/players/PuzzlePlayers.h"

namespace Qel {

void RegisterPuzzlePlayers() {
    RegisterJigsawPlayers();
    RegisterChessPlayers();
    RegisterWoodPlayers();
}

}  // namespace Qel
