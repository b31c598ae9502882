// OnCoolDownAction: a button click event that takes the place of a button's own event.
// On each click it runs, in this order: the cool-down action (only when more than its
// cool-down of game time passed since the last accepted one), the normal actions, the
// other actions, then the listeners of the event it replaced and its own listeners.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/events/ClickEvent.h"

// Made with std::make_shared (ExtUtils does) so a click can keep it alive while an action
// replaces the button's event.
class OnCoolDownAction : public Eng::ButtonClickedEvent,
                         public std::enable_shared_from_this<OnCoolDownAction> {
public:
    using Action = std::function<void()>;

    // `origin` is the replaced event (may be null); its listeners keep running.
    explicit OnCoolDownAction(std::shared_ptr<Eng::ButtonClickedEvent> origin = nullptr);

    void Invoke() override;

    // The one cool-down action, replacing an earlier one. Returns an id for RemoveListener.
    int SetCDListener(Action action, float coolDown);
    void RemoveCDListener();
    int SetNormalListener(Action action);
    int AddNormalListener(Action action);
    int SetOtherListener(Action action);
    int AddOtherListener(Action action);
    // Removes the action with that id wherever it is.
    void RemoveListener(int id);
    // Clears the cool-down action, both lists and the listeners of the replaced event.
    void RemoveAllActions();

    float ClickTime() const { return mClickTime; }
    int NormalCount() const { return static_cast<int>(mNormalAction.size()); }
    int OtherCount() const { return static_cast<int>(mOtherAction.size()); }
    bool HasCDAction() const { return mCDAction.fn != nullptr; }
    const std::shared_ptr<Eng::ButtonClickedEvent>& OriginEvent() const { return mOriginEvent; }

    // Clicks this close to the end of the cool-down count as past it: taps land on frame
    // boundaries, and a tap exactly one cool-down after the last accepted one must pass
    // although the summed frame steps can fall a hair short of it.
    static constexpr float COOL_DOWN_TOLERANCE = 0.001f;

private:
    struct Entry {
        int id = 0;    // handle for RemoveListener
        Action fn;     // the action
        float cd = 0;  // cool-down in seconds (cool-down action only)
    };
    int NextId() { return mNextId++; }

    float mClickTime = 0;                                   // game time of the last accepted cool-down click
    std::vector<Entry> mNormalAction;                       // run on every click, in order added
    std::vector<Entry> mOtherAction;                        // run on every click after the normal ones
    Entry mCDAction;                                        // the cool-down action (fn empty: none)
    std::shared_ptr<Eng::ButtonClickedEvent> mOriginEvent;  // the replaced click event
    int mNextId = 1;                                        // next action id
};
