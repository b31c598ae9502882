// InstallGames: the panels of this library, one Register line per panel.
#include "src/games/InstallGames.h"

#include "src/core/UIManager.h"

namespace Qel {

void InstallGames() {}

}  // namespace Qel
