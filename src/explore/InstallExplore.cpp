// InstallExplore: the panels of this library.
#include "src/explore/InstallExplore.h"

#include "src/core/UIManager.h"
#include "src/explore/UIClearPanel.h"
#include "src/explore/UIPassPanel.h"
#include "src/explore/UIPicturePanel.h"
#include "src/explore/UIVideoPanel.h"

namespace Qel {

// Hands the four panel classes to the panel manager, which has to happen before another screen
// opens one of them by its name.
void InstallExplore() {
    UIManager::Register<UIPicturePanel>();
    UIManager::Register<UIVideoPanel>();
    UIManager::Register<UIClearPanel>();
    UIManager::Register<UIPassPanel>();
}

}  // namespace Qel
