// UIPopupExit: the quit popup, the common popup as a panel of its own (the desktop's
// quit confirmation) with its own data class.
#pragma once

#include "src/ui/popups/UIPopupCommon.h"

namespace Qel {

class UIPopupExit : public UIPopupCommon {
public:
    static constexpr const char* Name = UIPopupExitData::PanelName;

protected:
    std::shared_ptr<UIPopupFields> AcceptData(const std::shared_ptr<Eng::UIPanelData>& data) const override;
};

}  // namespace Qel
