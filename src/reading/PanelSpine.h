// PanelSpine: the role portraits of the reading panel, as the walk calls them. The walk
// hands each item's roles here once their portrait sources are set; the portrait layer
// itself (placing, animating and removing portraits) builds on these calls.
#pragma once

#include <memory>
#include <string>

#include "src/core/UIElementExt.h"
#include "src/data/JConInfo.h"

namespace Qel {

class PanelSpine : public UIElementExt {
public:
    static constexpr const char* Name = "PanelSpine";  // component and view name
    // Shows the item's roles (the speaker is roledata.say).
    virtual void ShowSpine(std::shared_ptr<JConInfo> item) {}
    // The speaker's voice has ended: return its portrait to `emoji`.
    virtual void SetSpineStopSay(int sayRoleID, const std::string& emoji) {}
    // Destroys every portrait.
    virtual void RemoveAllSpine() {}
};

}  // namespace Qel
