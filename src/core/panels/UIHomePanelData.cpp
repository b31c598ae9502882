// Showing the home screen through the panel manager.
#include "src/core/panels/UIHomePanelData.h"

#include <memory>

#include "src/core/UIManager.h"

namespace Qel {

void ShowHomePanel() {
    UIManager::Open(UIHomePanelData::PanelName, std::make_shared<UIHomePanelData>());
}

}  // namespace Qel
