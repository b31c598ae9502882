// Eng::UIPanelData: the base of the records an opener hands to a panel.
#pragma once

namespace Eng {

class UIPanelData {
public:
    virtual ~UIPanelData() = default;
};

}  // namespace Eng
