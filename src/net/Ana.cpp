// Ana: forwarding to the installed analytics service.
#include "src/core/Ana.h"

#include <mutex>

namespace Qel {

namespace {

// Forwards analytics calls to one replaceable service held in a process-wide slot. SetService
// swaps the pointer and Service copies it, both under the slot's mutex; each forwarding call then
// works on its own copy after the mutex is released.
struct Slot {
    std::mutex mutex;                            // SetService may race a late SDK thread
    std::shared_ptr<IAnalyticsService> service;  // null: events go nowhere
};

// A function-local static is built on first use, so a call made during static initialisation also
// finds a constructed mutex.
Slot& TheSlot() {
    static Slot slot;
    return slot;
}

}  // namespace

void Ana::SetService(std::shared_ptr<IAnalyticsService> service) {
    auto& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    slot.service = std::move(service);
}

// The returned copy keeps the service alive through a call even if SetService replaces it
// meanwhile, and lets the service call back into Ana without deadlocking.
std::shared_ptr<IAnalyticsService> Ana::Service() {
    auto& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    return slot.service;
}

void Ana::OnEvent(const std::string& name, const AnaProperties& properties) {
    if (auto service = Service()) service->OnEvent(name, properties);
}

void Ana::SetProfileId(const std::string& id) {
    if (auto service = Service()) service->SetProfileId(id);
}

void Ana::SetProfileName(const std::string& name) {
    if (auto service = Service()) service->SetProfileName(name);
}

void Ana::ClearProfileName() {
    if (auto service = Service()) service->ClearProfileName();
}

}  // namespace Qel
