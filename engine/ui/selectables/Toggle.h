// Eng::Toggle: an on/off selectable. A tap flips it; in a ToggleGroup turning one
// on turns the others off. The checkmark node is shown while it is on.
#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/selectables/Selectable.h"

namespace Eng {

class Node;
class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    ~Toggle() override;

    // Invoked with the new state whenever it changes (not on a set to the same value).
    Event<bool> onValueChanged;
    // Shown while the toggle is on (may be null).
    Ref<Node> graphic;

    bool IsOn() const { return mIsOn; }
    // Sets the state and invokes onValueChanged when it changed. Inside a group
    // that does not allow switching off, the last toggle on stays on.
    void SetIsOn(bool on) { Set(on, true); }
    // The same without the callback.
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* Group() const { return mGroup.Get(); }
    // Joins `group` (null: leaves its group).
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ApplyGraphic();

    bool mIsOn = false;       // current state
    Ref<ToggleGroup> mGroup;  // group it belongs to (may be null)
};

}  // namespace Eng
