// The autoplay's players for single panels (games, exploration screens), by panel name.
#pragma once

#include <string>

#include "src/autoplay/AutoplayInput.h"

namespace Qel {

// The player registered for `panelName`, or null.
const PanelPlayer* FindPanelPlayer(const std::string& panelName);
void RegisterPanelPlayer(std::string panelName, PanelPlayer player);

// Registers every player below once (the autoplay calls it when it starts).
void InstallPanelPlayers();

// One per players/ file.
void RegisterPanoramaPlayers();

}  // namespace Qel
