// OnCoolDownAction: the dispatch order of a cool-down button.
#include "src/core/OnCoolDownAction.h"

#include <algorithm>

#include "engine/core/Time.h"

// Runs a button tap in a fixed order: the cool-down action if its time has passed, the normal
// actions, the other actions, the replaced event, then the listeners added to this event itself.
// Only the first is throttled; the rest run on each tap. Setters return an id that RemoveListener
// accepts.
OnCoolDownAction::OnCoolDownAction(std::shared_ptr<Eng::ButtonClickedEvent> origin)
    : mOriginEvent(std::move(origin)) {}

void OnCoolDownAction::Invoke() {
    // Actions may change the lists (a tap that rewires its own button) or drop this
    // event from the button: run copies and hold on to ourselves meanwhile.
    const std::shared_ptr<OnCoolDownAction> self = weak_from_this().lock();
    if (mCDAction.fn) {
        const float now = Eng::Time::time();
        // The comparison is strict, so with cd 2 and a last run at 10, a tap at 12 passes only
        // through the tolerance.
        if (now - mClickTime + COOL_DOWN_TOLERANCE > mCDAction.cd) {
            // Stamped before the call, so a nested Invoke from the action already measures from
            // this tap.
            mClickTime = now;
            // A copy, because the action may replace or remove mCDAction while it runs.
            Action cd = mCDAction.fn;
            cd();
        }
    }
    const std::vector<Entry> normal = mNormalAction;
    for (const auto& e : normal)
        if (e.fn) e.fn();
    // Copied only now, so changes the normal actions made to this list already count for this tap.
    const std::vector<Entry> other = mOtherAction;
    for (const auto& e : other)
        if (e.fn) e.fn();
    // Keep the replaced event alive through its own listeners.
    if (auto origin = mOriginEvent) origin->Invoke();
    InvokeListeners();
}

int OnCoolDownAction::SetCDListener(Action action, float coolDown) {
    // mClickTime is kept, so a new action still waits out the time since the last cool-down run.
    mCDAction = Entry{NextId(), std::move(action), coolDown};
    return mCDAction.id;
}

void OnCoolDownAction::RemoveCDListener() {
    mCDAction = Entry{};
}

int OnCoolDownAction::SetNormalListener(Action action) {
    mNormalAction.clear();
    return AddNormalListener(std::move(action));
}

int OnCoolDownAction::AddNormalListener(Action action) {
    const int id = NextId();
    mNormalAction.push_back(Entry{id, std::move(action), 0});
    return id;
}

int OnCoolDownAction::SetOtherListener(Action action) {
    mOtherAction.clear();
    return AddOtherListener(std::move(action));
}

int OnCoolDownAction::AddOtherListener(Action action) {
    const int id = NextId();
    mOtherAction.push_back(Entry{id, std::move(action), 0});
    return id;
}

void OnCoolDownAction::RemoveListener(int id) {
    if (mCDAction.fn && mCDAction.id == id) RemoveCDListener();
    auto byId = [id](const Entry& e) { return e.id == id; };
    mNormalAction.erase(std::remove_if(mNormalAction.begin(), mNormalAction.end(), byId),
                        mNormalAction.end());
    mOtherAction.erase(std::remove_if(mOtherAction.begin(), mOtherAction.end(), byId), mOtherAction.end());
}

void OnCoolDownAction::RemoveAllActions() {
    RemoveCDListener();
    mNormalAction.clear();
    mOtherAction.clear();
    // This empties the shared origin event itself, so other holders of it lose their listeners
    // too.
    if (mOriginEvent) mOriginEvent->RemoveAllListeners();
    RemoveAllListeners();
}
