// The autoplay's players of the puzzle screens: the jigsaw (solved from the tiles on
// screen), the chess picture sequence and the wooden-man game. RegisterPuzzlePlayers()
// registers them all.
#pragma once

namespace Qel {

void RegisterPuzzlePlayers();
void RegisterJigsawPlayers();
void RegisterChessPlayers();
void RegisterWoodPlayers();

}  // namespace Qel
