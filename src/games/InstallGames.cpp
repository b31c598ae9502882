// InstallGames: the panels of this library, one Register line per panel.
#include "src/games/InstallGames.h"

#include "src/core/UIManager.h"
#include "src/games/chess/UIChessPanel.h"
#include "src/games/door/UIDeadPanel.h"
#include "src/games/door/UIDoorPanel.h"
#include "src/games/jigsaw/UIJigsawPanel.h"
#include "src/games/phone/UIPhonePanel.h"
#include "src/games/run/UIRunGamePanel.h"
#include "src/games/wood/UIWood123Panel.h"

namespace Qel {

// Registers seven panel classes with UIManager, which opens panels by name. UIDeadPanel::ShowDead,
// for one, passes nothing but its Name, so this has to run before such a call. A new game panel
// needs its own line here.
void InstallGames() {
    UIManager::Register<UIPhonePanel>();
    UIManager::Register<UIDoorPanel>();
    UIManager::Register<UIDeadPanel>();
    UIManager::Register<UIRunGamePanel>();
    UIManager::Register<UIJigsawPanel>();
    UIManager::Register<UIChessPanel>();
    UIManager::Register<UIWood123Panel>();
}

}  // namespace Qel
