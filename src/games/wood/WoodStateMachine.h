// WoodStateMachine: a small string-keyed state machine: states and events are names,
// each transition (from, event) leads to a state and runs its action once the state has
// changed. An event without a transition from the current state does nothing.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace Qel {

class WoodStateMachine {
public:
    using Action = std::function<void()>;

    explicit WoodStateMachine(std::string start = {}) : mState(std::move(start)) {}

    void AddTransition(const std::string& from, const std::string& event, std::string to, Action action) {
        mTransitions[{from, event}] = Transition{std::move(to), std::move(action)};
    }
    // Follows the transition of `event` from the current state; false when there is none.
    bool Fire(const std::string& event) {
        auto it = mTransitions.find({mState, event});
        if (it == mTransitions.end()) return false;
        mState = it->second.to;
        // A copy: the action may fire further events.
        Action action = it->second.action;
        if (action) action();
        return true;
    }
    const std::string& State() const { return mState; }

private:
    struct Transition {
        std::string to;  // the state it leads to
        Action action;   // run after the state changed
    };
    std::string mState;                                                      // the current state
    std::map<std::pair<std::string, std::string>, Transition> mTransitions;  // by (from, event)
};

}  // namespace Qel
