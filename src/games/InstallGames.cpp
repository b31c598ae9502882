// InstallGames: the panels of this library, one Register line per panel.
#include "src/games/InstallGames.h"

#include "src/core/UIManager.h"
#include "src/games/door/UIDeadPanel.h"
#include "src/games/door/UIDoorPanel.h"

namespace Qel {

void InstallGames() {
    UIManager::Register<UIDoorPanel>();
    UIManager::Register<UIDeadPanel>();
}

}  // namespace Qel
