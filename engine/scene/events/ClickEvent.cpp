// Button click listener list with removal that is safe during Invoke.
#include "engine/scene/events/ClickEvent.h"

#include <algorithm>

namespace Eng {

int ButtonClickedEvent::AddListener(std::function<void()> listener) {
    const int id = mNextId++;
    mListeners.push_back(Listener{id, std::move(listener)});
    return id;
}

void ButtonClickedEvent::RemoveListener(int id) {
    for (auto& l : mListeners)
        if (l.id == id) l.removed = true;
    if (mInvokeDepth == 0) std::erase_if(mListeners, [](const Listener& l) { return l.removed; });
}

void ButtonClickedEvent::RemoveAllListeners() {
    for (auto& l : mListeners) l.removed = true;
    if (mInvokeDepth == 0) mListeners.clear();
}

int ButtonClickedEvent::ListenerCount() const {
    return static_cast<int>(
        std::count_if(mListeners.begin(), mListeners.end(), [](const Listener& l) { return !l.removed; }));
}

void ButtonClickedEvent::Invoke() {
    InvokeListeners();
}

void ButtonClickedEvent::InvokeListeners() {
    ++mInvokeDepth;
    // Only the listeners present at the start; the vector may grow meanwhile, so
    // each is reached by index and copied before the call.
    const size_t count = mListeners.size();
    for (size_t i = 0; i < count && i < mListeners.size(); ++i) {
        if (mListeners[i].removed) continue;
        auto fn = mListeners[i].fn;
        fn();
    }
    --mInvokeDepth;
    if (mInvokeDepth == 0) std::erase_if(mListeners, [](const Listener& l) { return l.removed; });
}

}  // namespace Eng
