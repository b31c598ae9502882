// Eng::Event<Args...>: a list of listeners invoked in the order they were added.
// Safe against changes during Invoke: listeners added while invoking wait for the next
// Invoke; listeners removed while invoking are not called any more.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Eng {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // Adds a listener and returns its id (positive, unique within this event).
    int AddListener(Listener fn) {
        const int id = ++mNextId;
        if (!fn) return id;  // an empty listener is accepted and never called
        (mInvokeDepth > 0 ? mAdded : mListeners).push_back(Entry{id, std::move(fn), false});
        return id;
    }

    void RemoveListener(int id) {
        for (auto* list : {&mListeners, &mAdded})
            for (Entry& e : *list)
                if (e.id == id) e.removed = true;
        Compact();
    }

    void RemoveAllListeners() {
        for (Entry& e : mListeners) e.removed = true;
        for (Entry& e : mAdded) e.removed = true;
        Compact();
    }

    // Calls every listener present when the call started, skipping those removed since.
    void Invoke(Args... args) {
        ++mInvokeDepth;
        const size_t count = mListeners.size();  // mListeners does not grow while invoking
        for (size_t i = 0; i < count; ++i) {
            if (!mListeners[i].removed) mListeners[i].fn(args...);
        }
        --mInvokeDepth;
        Compact();
    }

    int ListenerCount() const {
        int n = 0;
        for (const Entry& e : mListeners) n += e.removed ? 0 : 1;
        for (const Entry& e : mAdded) n += e.removed ? 0 : 1;
        return n;
    }

private:
    struct Entry {
        int id;        // handle given to the caller
        Listener fn;   // the callback
        bool removed;  // removed while an Invoke was running; erased afterwards
    };

    // Erases removed entries and merges late additions, but only when no Invoke is running.
    void Compact() {
        if (mInvokeDepth > 0) return;
        std::erase_if(mListeners, [](const Entry& e) { return e.removed; });
        for (Entry& e : mAdded)
            if (!e.removed) mListeners.push_back(std::move(e));
        mAdded.clear();
    }

    std::vector<Entry> mListeners;  // called by Invoke, in order
    std::vector<Entry> mAdded;      // added during an Invoke, merged after it
    int mNextId = 0;                // last id handed out
    int mInvokeDepth = 0;           // nesting of Invoke calls (listeners may invoke again)
};

}  // namespace Eng
