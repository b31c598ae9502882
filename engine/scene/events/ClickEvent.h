// Eng::ButtonClickedEvent: the click event of a button, a listener list whose
// Invoke() is virtual so a derived event (a click cool-down, for one) can replace
// a button's event and decide whether the listeners run.
#pragma once

#include <functional>
#include <vector>

namespace Eng {

class ButtonClickedEvent {
public:
    virtual ~ButtonClickedEvent() = default;

    // Returns an id for RemoveListener.
    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);
    void RemoveAllListeners();
    int ListenerCount() const;

    // Calls the listeners present when Invoke starts, in the order added; one
    // removed meanwhile is skipped, one added meanwhile waits for the next Invoke.
    virtual void Invoke();

protected:
    // Runs the listeners; derived events call this from their Invoke.
    void InvokeListeners();

private:
    struct Listener {
        int id;                    // handle given to the caller
        std::function<void()> fn;  // the callback
        bool removed = false;      // removed while an Invoke was running
    };
    std::vector<Listener> mListeners;  // in the order added
    int mNextId = 1;                   // next handle
    int mInvokeDepth = 0;              // nesting of InvokeListeners, to defer erasure
};

}  // namespace Eng
