// Toggle group membership and the one-on rule.
#include "engine/ui/selectables/ToggleGroup.h"

#include <algorithm>

#include "engine/ui/selectables/Toggle.h"

namespace Eng {

// Keeps a non-owning list of member toggles and enforces the one-on rule across it. A toggle that
// turns on sets its own state first and then calls in here, where the others are switched off by
// writing their state directly. The destructor clears each member's group reference, so a toggle
// that outlives the group does not call back into it.
ToggleGroup::~ToggleGroup() {
    for (Toggle* t : mToggles) t->mGroup.Reset();
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (std::find(mToggles.begin(), mToggles.end(), toggle) == mToggles.end()) mToggles.push_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    mToggles.erase(std::remove(mToggles.begin(), mToggles.end(), toggle), mToggles.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
    // Copy: a listener may change the membership.
    const std::vector<Toggle*> members = mToggles;
    for (Toggle* t : members) {
        if (t == toggle || !t->mIsOn) continue;
        t->mIsOn = false;
        t->ApplyGraphic();
        if (notify) t->onValueChanged.Invoke(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(mToggles.begin(), mToggles.end(), [](Toggle* t) { return t->IsOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : mToggles)
        if (t->IsOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const std::vector<Toggle*> members = mToggles;
    for (Toggle* t : members) {
        if (!t->mIsOn) continue;
        // Written directly rather than through Set, which would refuse to turn off the last toggle
        // on while allowSwitchOff is false.
        t->mIsOn = false;
        t->ApplyGraphic();
        if (notify) t->onValueChanged.Invoke(false);
    }
}

void ToggleGroup::Start() {
    if (allowSwitchOff || mToggles.empty()) return;
    // Join order decides: with the second and third members on, the second stays on.
    std::vector<Toggle*> on = ActiveToggles();
    if (on.empty()) {
        mToggles.front()->SetIsOn(true);
    } else if (on.size() > 1) {
        // Templates may leave several on; the first keeps its state.
        NotifyToggleOn(on.front());
    }
}

}  // namespace Eng
