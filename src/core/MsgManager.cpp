// MsgManager: per-id receiver lists of one manager block.
#include "src/core/MsgManager.h"

#include <algorithm>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace Qel {

namespace {

// True when the component or any node above it waits for the end-of-frame destroy:
// it counts as gone for messages already, although its memory lives until the flush.
bool IsDestroyQueued(const Eng::Component* c) {
    if (c->IsDestroyPending()) return true;
    for (const Eng::Node* n = c->node(); n; n = n->Parent())
        if (n->IsDestroyPending()) return true;
    return false;
}

}  // namespace

bool MsgManager::IsLive(const Entry& e) {
    if (e.removed || e.life.expired()) return false;
    if (e.isComponent) {
        const Eng::Component* c = e.component.Get();
        if (!c || IsDestroyQueued(c)) return false;
    }
    return true;
}

void MsgManager::Register(int eventId, IMsgReceiver* receiver, std::weak_ptr<const void> life,
                          Eng::Ref<Eng::Component> component) {
    if (!receiver) return;
    auto& list = mReceivers[eventId];
    for (const auto& e : list)
        if (e->receiver == receiver && IsLive(*e)) return;
    auto entry = std::make_shared<Entry>();
    entry->receiver = receiver;
    entry->life = std::move(life);
    entry->isComponent = component.IsAlive();
    entry->component = component;
    list.push_back(std::move(entry));
}

void MsgManager::Unregister(int eventId, IMsgReceiver* receiver) {
    auto it = mReceivers.find(eventId);
    if (it == mReceivers.end()) return;
    for (auto& e : it->second)
        if (e->receiver == receiver) e->removed = true;
    Prune(eventId);
}

void MsgManager::UnregisterAll(IMsgReceiver* receiver) {
    for (auto& [id, list] : mReceivers)
        for (auto& e : list)
            if (e->receiver == receiver) e->removed = true;
    for (auto it = mReceivers.begin(); it != mReceivers.end();) {
        const int id = it->first;
        ++it;
        Prune(id);
    }
}

void MsgManager::Prune(int eventId) {
    // Entries are only erased outside a delivery so the loop in Deliver stays valid.
    if (mDelivering > 0) return;
    auto it = mReceivers.find(eventId);
    if (it == mReceivers.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return !IsLive(*e); }),
               list.end());
    if (list.empty()) mReceivers.erase(it);
}

int MsgManager::Deliver(MsgBase& msg) {
    const int eventId = msg.EventId;
    auto it = mReceivers.find(eventId);
    if (it == mReceivers.end()) return 0;
    // A copy of the entries present now: registrations made by a receiver wait for the
    // next message, and an entry unregistered meanwhile is marked and skipped.
    const std::vector<std::shared_ptr<Entry>> snapshot = it->second;
    int delivered = 0;
    ++mDelivering;
    for (const auto& e : snapshot) {
        if (!IsLive(*e)) continue;
        e->receiver->ProcessMsg(eventId, msg);
        ++delivered;
    }
    --mDelivering;
    Prune(eventId);
    return delivered;
}

int MsgManager::ReceiverCount(int eventId) const {
    auto it = mReceivers.find(eventId);
    if (it == mReceivers.end()) return 0;
    return static_cast<int>(
        std::count_if(it->second.begin(), it->second.end(), [](const auto& e) { return IsLive(*e); }));
}

}  // namespace Qel
