// The autoplay's player of the escape run.
#pragma once

namespace Qel {

// Registers the player of "UIRunGamePanel".
void RegisterRunPlayers();

}  // namespace Qel
