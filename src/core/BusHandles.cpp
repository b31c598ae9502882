// BusHandles: bookkeeping of an owner's bus handlers.
#include "src/core/BusHandles.h"

#include <algorithm>

namespace Qel {

// Keeps an owner's handles beside the bus's own table, so that closing or destroying the owner can
// undo each registration made here. A handle of 0, the bus's answer to an empty handler, isn't
// recorded.
int BusHandles::Add(int eventId, EventBus::Handler handler, std::weak_ptr<const void> life) {
    const int handle = EventBus::Instance().AddHandler(eventId, std::move(handler), std::move(life));
    if (handle > 0) mHandles.push_back(handle);
    return handle;
}

void BusHandles::Remove(int handle) {
    EventBus::Instance().RemoveHandler(handle);
    std::erase(mHandles, handle);
}

void BusHandles::RemoveAll() {
    // The list is moved out first, so the loop walks a local copy and mHandlers is already empty
    // if a removal leads back here.
    const std::vector<int> handles = std::move(mHandles);
    mHandles.clear();
    for (int h : handles) EventBus::Instance().RemoveHandler(h);
}

}  // namespace Qel
