// UIPopupExit: takes its own data class.
#include "src/ui/popups/UIPopupExit.h"

namespace Qel {

std::shared_ptr<UIPopupFields> UIPopupExit::AcceptData(const std::shared_ptr<Eng::UIPanelData>& data) const {
    if (auto own = std::dynamic_pointer_cast<UIPopupExitData>(data)) return own;
    return std::make_shared<UIPopupExitData>();
}

}  // namespace Qel
