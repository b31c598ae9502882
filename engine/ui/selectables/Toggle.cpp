// Toggle state and its group rules.
#include "engine/ui/selectables/Toggle.h"

#include "engine/scene/Node.h"
#include "engine/ui/selectables/ToggleGroup.h"

namespace Eng {

Toggle::~Toggle() {
    if (ToggleGroup* g = mGroup.Get()) g->UnregisterToggle(this);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = mGroup.Get()) old->UnregisterToggle(this);
    mGroup = group;
    if (group) {
        group->RegisterToggle(this);
        // Joining while on makes it the group's one toggle on.
        if (mIsOn) group->NotifyToggleOn(this);
    }
}

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* group = mGroup.Get();
    if (group && group->IsActiveAndEnabled() && !on && !group->allowSwitchOff) {
        // The toggle that is on cannot leave the group with none on.
        bool othersOn = false;
        for (Toggle* t : group->Toggles())
            if (t != this && t->mIsOn) othersOn = true;
        if (!othersOn && mIsOn) return;
    }
    if (mIsOn == on) return;
    mIsOn = on;
    if (on && group) group->NotifyToggleOn(this, notify);
    ApplyGraphic();
    if (notify) onValueChanged.Invoke(mIsOn);
}

void Toggle::ApplyGraphic() {
    if (Node* g = graphic.Get()) g->SetActive(mIsOn);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (!IsInteractable()) return;
    SetIsOn(!mIsOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ApplyGraphic();
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = mGroup.Get()) g->UnregisterToggle(this);
    mGroup.Reset();
}

}  // namespace Eng
