// The registry of panel players. Each file in players/ registers its panels through one
// Register...Players() function listed in InstallPanelPlayers().
#include "src/autoplay/PanelPlayers.h"

#include <map>

#include "src/autoplay/players/ClearPassPlayer.h"
#include "src/autoplay/players/PuzzlePlayers.h"

namespace Qel {

namespace {

std::map<std::string, PanelPlayer, std::less<>>& Players() {
    static std::map<std::string, PanelPlayer, std::less<>> players;
    return players;
}

}  // namespace

const PanelPlayer* FindPanelPlayer(const std::string& panelName) {
    auto it = Players().find(panelName);
    return it == Players().end() ? nullptr : &it->second;
}

void RegisterPanelPlayer(std::string panelName, PanelPlayer player) {
    Players()[std::move(panelName)] = std::move(player);
}

void RegisterPhonePlayers();  // players/PhonePlayer.cpp
void RegisterDoorPlayers();   // players/DoorPlayer.cpp
void RegisterRunPlayers();    // players/RunPlayer.cpp

void InstallPanelPlayers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // One line per players/ file.
    RegisterPhonePlayers();
    RegisterDoorPlayers();
    RegisterRunPlayers();
    RegisterClearPassPlayers();
    RegisterPuzzlePlayers();
    RegisterPanoramaPlayers();
}

}  // namespace Qel
