// MsgCenter: id-block routing to the message managers.
#include "src/core/MsgCenter.h"

#include <string>

#include "src/core/JLog.h"
#include "src/core/ManagerID.h"
#include "src/core/UIMsg.h"

namespace Qel {

namespace {

// True for a handle that never watched anything (as opposed to one whose object died).
bool IsEmptyHandle(const std::weak_ptr<const void>& life) {
    const std::weak_ptr<const void> empty;
    return !life.owner_before(empty) && !empty.owner_before(life);
}

}  // namespace

MsgCenter& MsgCenter::Instance() {
    // Never destroyed: receivers may unregister from destructors that run at exit.
    static MsgCenter* instance = new MsgCenter();
    return *instance;
}

MsgManager& MsgCenter::ManagerFor(int eventId) {
    const int managerId = ManagerID::Of(eventId);
    auto& slot = mManagers[managerId];
    if (!slot) slot = std::make_unique<MsgManager>(managerId);
    return *slot;
}

MsgManager* MsgCenter::Manager(int managerId) const {
    auto it = mManagers.find(managerId);
    return it == mManagers.end() ? nullptr : it->second.get();
}

void MsgCenter::RegisterManagerFactory(int managerId, std::function<void()> create) {
    mFactories[ManagerID::Of(managerId)] = std::move(create);
}

int MsgCenter::SendMsg(MsgBase& msg) {
    if (auto f = mFactories.find(ManagerID::Of(msg.EventId)); f != mFactories.end()) {
        // Taken out first: the factory runs once even if it sends a message itself.
        std::function<void()> create = std::move(f->second);
        mFactories.erase(f);
        if (create) create();
    }
    MsgManager* manager = Manager(ManagerID::Of(msg.EventId));
    const int delivered = manager ? manager->Deliver(msg) : 0;
    if (delivered == 0)
        JLog::W("message " + std::to_string(msg.EventId) + " has no receiver, dropped", "MsgCenter");
    return delivered;
}

int MsgCenter::SendMsg(int eventId) {
    UIMsg msg(eventId);
    return SendMsg(msg);
}

void MsgCenter::RegisterComponent(Eng::Component* owner, IMsgReceiver* receiver, int eventId) {
    if (!owner || !receiver) return;
    ManagerFor(eventId).Register(eventId, receiver, owner->LifeToken(), Eng::Ref<Eng::Component>(owner));
}

void MsgCenter::RegisterMsg(IMsgReceiver* receiver, int eventId, std::weak_ptr<const void> life) {
    if (!receiver) return;
    // An owner-less registration is kept alive by the centre's own token.
    if (IsEmptyHandle(life)) life = mForever;
    ManagerFor(eventId).Register(eventId, receiver, std::move(life), nullptr);
}

void MsgCenter::RegisterMsg(IMsgReceiver* receiver, const std::vector<int>& eventIds,
                            std::weak_ptr<const void> life) {
    for (int id : eventIds) RegisterMsg(receiver, id, life);
}

void MsgCenter::UnRegisterMsg(IMsgReceiver* receiver, int eventId) {
    if (MsgManager* m = Manager(ManagerID::Of(eventId))) m->Unregister(eventId, receiver);
}

void MsgCenter::UnRegisterAll(IMsgReceiver* receiver) {
    for (auto& [id, manager] : mManagers) manager->UnregisterAll(receiver);
}

int MsgCenter::ReceiverCount(int eventId) const {
    MsgManager* m = Manager(ManagerID::Of(eventId));
    return m ? m->ReceiverCount(eventId) : 0;
}

void MsgCenter::Reset() {
    mManagers.clear();
    mFactories.clear();
}

}  // namespace Qel
