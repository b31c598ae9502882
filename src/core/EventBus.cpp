// EventBus: id -> handlers with snapshot delivery.
#include "src/core/EventBus.h"

#include <algorithm>

namespace Qel {

// Delivers each event by walking a copy of the id's handler list, so handlers may register,
// unregister or send again while they run. Entries are shared between the list and the copy, so a
// removed flag set during delivery is seen at once. Erasing waits until no Send is running; Prune
// then drops removed entries and those whose owner has died, and keeps the handle table in step.
EventBus& EventBus::Instance() {
    // Never destroyed: receivers may unregister from destructors that run at exit.
    static EventBus* instance = new EventBus();
    return *instance;
}

int EventBus::AddHandler(int eventId, Handler handler, std::weak_ptr<const void> life) {
    if (!handler) return 0;
    auto entry = std::make_shared<Entry>();
    entry->handle = mNextHandle++;
    entry->fn = std::move(handler);
    const std::weak_ptr<const void> empty;
    // Tells a life that was never given from one that has already expired, which expired() alone
    // can't do. Without a life the handler stays until removed; with an expired one it never runs.
    entry->hasLife = life.owner_before(empty) || empty.owner_before(life);
    entry->life = std::move(life);
    mHandlers[eventId].push_back(entry);
    mIdOfHandle[entry->handle] = eventId;
    return entry->handle;
}

void EventBus::RemoveHandler(int handle) {
    auto it = mIdOfHandle.find(handle);
    if (it == mIdOfHandle.end()) return;
    const int eventId = it->second;
    // The handle is forgotten at once, even during a Send, so a second removal of it returns
    // early.
    mIdOfHandle.erase(it);
    auto list = mHandlers.find(eventId);
    if (list == mHandlers.end()) return;
    for (auto& e : list->second)
        if (e->handle == handle) e->removed = true;
    Prune(eventId);
}

void EventBus::RemoveHandlers(int eventId) {
    auto list = mHandlers.find(eventId);
    if (list == mHandlers.end()) return;
    for (auto& e : list->second) {
        e->removed = true;
        mIdOfHandle.erase(e->handle);
    }
    Prune(eventId);
}

void EventBus::Prune(int eventId) {
    // Inside a Send only the flags change. With a Send nested in another, mSending goes 2, 1, 0,
    // and just the outermost one gets past this line.
    if (mSending > 0) return;
    auto it = mHandlers.find(eventId);
    if (it == mHandlers.end()) return;
    auto& list = it->second;
    // Handlers whose owner died were never unregistered by handle, so their handle entries must go
    // here, before the list entries that hold the numbers.
    for (const auto& e : list)
        if (!IsLive(*e)) mIdOfHandle.erase(e->handle);
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return !IsLive(*e); }),
               list.end());
    if (list.empty()) mHandlers.erase(it);
}

int EventBus::Send(int eventId, const Params& params) {
    auto it = mHandlers.find(eventId);
    if (it == mHandlers.end()) return 0;
    const std::vector<std::shared_ptr<Entry>> snapshot = it->second;
    int ran = 0;
    ++mSending;
    for (const auto& e : snapshot) {
        // Checked just before each call, because an earlier handler of this same Send may have
        // removed this one or deleted its owner.
        if (!IsLive(*e)) continue;
        e->fn(eventId, params);
        ++ran;
    }
    --mSending;
    Prune(eventId);
    return ran;
}

int EventBus::HandlerCount(int eventId) const {
    auto it = mHandlers.find(eventId);
    if (it == mHandlers.end()) return 0;
    return static_cast<int>(
        std::count_if(it->second.begin(), it->second.end(), [](const auto& e) { return IsLive(*e); }));
}

void EventBus::Reset() {
    mHandlers.clear();
    mIdOfHandle.clear();
}

}  // namespace Qel
