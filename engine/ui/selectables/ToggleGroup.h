// Eng::ToggleGroup: at most one toggle of the group is on. With allowSwitchOff
// false, exactly one stays on once any is.
#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace Eng {

class Toggle;

class ToggleGroup : public Component {
public:
    ~ToggleGroup() override;

    // True: tapping the toggle that is on turns it off, leaving none on.
    bool allowSwitchOff = false;

    // Turns every other toggle of the group off (used by Toggle when one turns on).
    void NotifyToggleOn(Toggle* toggle, bool notify = true);
    bool AnyTogglesOn() const;
    // The toggles that are on, in the order they joined.
    std::vector<Toggle*> ActiveToggles() const;
    // Turns every toggle off, even when switching off is not allowed.
    void SetAllTogglesOff(bool notify = true);
    const std::vector<Toggle*>& Toggles() const { return mToggles; }

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);

protected:
    // Without switching off, a group of toggles that are all off turns its first on.
    void Start() override;

private:
    std::vector<Toggle*> mToggles;  // members, in the order they joined
};

}  // namespace Eng
