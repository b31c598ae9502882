// InstallGames: the panels of this library, one Register line per panel.
#include "src/games/InstallGames.h"

#include "src/core/UIManager.h"
#include "src/games/phone/UIPhonePanel.h"

namespace Qel {

void InstallGames() {
    UIManager::Register<UIPhonePanel>();
}

}  // namespace Qel
