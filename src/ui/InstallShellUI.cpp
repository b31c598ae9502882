// InstallShellUI: the shared screens' start-up.
#include "src/ui/InstallShellUI.h"

#include <memory>

#include "src/core/IToastService.h"
#include "src/core/UIManager.h"
#include "src/core/shell/IPanelResLoader.h"
#include "src/ui/curtain/UITransitionPanel.h"
#include "src/ui/popups/UIGuidePanel.h"
#include "src/ui/popups/UIMaskPanel.h"
#include "src/ui/popups/UIPopupCommon.h"
#include "src/ui/popups/UIPopupExit.h"
#include "src/ui/popups/UIToast.h"
#include "src/ui/res/PanelResLoader.h"
#include "src/ui/settings/UIEscPanel.h"
#include "src/ui/settings/UIInnerSettingPanel.h"
#include "src/ui/settings/UIMakerPanel.h"
#include "src/ui/settings/UISettingPanel.h"

namespace Qel {

// Registers the shared panels with UIManager by class, then plugs two implementations into core
// interfaces, so that code using IToastService or IPanelResLoader need not include the UI classes
// behind them. It opens no panel itself.
void InstallShellUI() {
    UIManager::Register<UIPopupCommon>();
    UIManager::Register<UIPopupExit>();
    UIManager::Register<UIToast>();
    UIManager::Register<UIMaskPanel>();
    UIManager::Register<UIGuidePanel>();
    UIManager::Register<UITransitionPanel>();
    UIManager::Register<UISettingPanel>();
    UIManager::Register<UIMakerPanel>();
    UIManager::Register<UIEscPanel>();
    UIManager::Register<UIInnerSettingPanel>();
    IToastService::Install(std::make_shared<UIToast::Service>());
    // A factory is installed here rather than one shared object: each call of the lambda builds a
    // new PanelResLoader and hands its ownership to the caller.
    IPanelResLoader::InstallFactory([] { return std::make_unique<PanelResLoader>(); });
}

}  // namespace Qel
