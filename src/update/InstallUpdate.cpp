// InstallUpdate: registers the update subsystem's panels and manager factory.
#include "src/update/InstallUpdate.h"

#include "src/core/UIManager.h"
#include "src/update/DownloadManager.h"
#include "src/update/UIDownResPanel.h"
#include "src/update/UISplashPanel.h"

namespace Qel {

void InstallUpdate() {
    UIManager::Register<UISplashPanel>();
    UIManager::Register<UIDownResPanel>();
    DownloadManager::InstallFactory();
}

}  // namespace Qel
