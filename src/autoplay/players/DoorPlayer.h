// The autoplay's player of the door walk.
#pragma once

namespace Qel {

// Registers the player of "UIDoorPanel".
void RegisterDoorPlayers();

}  // namespace Qel
