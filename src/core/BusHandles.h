// BusHandles: the event-bus handlers one object registered, removed together when the
// object closes or dies, so a handler never outlives its owner.
#pragma once

#include <memory>
#include <vector>

#include "src/core/EventBus.h"

namespace Qel {

class BusHandles {
public:
    BusHandles() = default;
    BusHandles(const BusHandles&) = delete;
    BusHandles& operator=(const BusHandles&) = delete;
    ~BusHandles() { RemoveAll(); }

    // Registers on the bus with the owner's life, and remembers the handle.
    int Add(int eventId, EventBus::Handler handler, std::weak_ptr<const void> life);
    void Remove(int handle);
    void RemoveAll();
    int Count() const { return static_cast<int>(mHandles.size()); }

private:
    std::vector<int> mHandles;  // handles from EventBus::AddHandler
};

}  // namespace Qel
