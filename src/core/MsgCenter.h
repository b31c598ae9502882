// MsgCenter: the message centre. A message goes to the manager of its id block
// (ManagerID::Of: id / 3000 * 3000) and from there, synchronously and in registration
// order, to every object registered for its id. Registrations of scene components end
// by themselves when the component is destroyed. Messages never reach the EventBus.
// A block may have a manager factory: the process-wide manager of that block (the
// download manager) is then created when the first message of its block is sent.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/MsgBase.h"
#include "src/core/MsgManager.h"

namespace Qel {

class MsgCenter {
public:
    static MsgCenter& Instance();

    // Routes `msg`; returns how many receivers got it (0: dropped, nobody listens).
    int SendMsg(MsgBase& msg);
    // Routes a UIMsg that carries only the id.
    int SendMsg(int eventId);

    // A scene component that handles messages: registered until it is destroyed (or
    // queued for destruction) or unregistered.
    template <class T>
    requires(std::is_base_of_v<Eng::Component, T>&& std::is_base_of_v<IMsgReceiver, T>) void RegisterMsg(
        T* receiver, int eventId) {
        RegisterComponent(receiver, receiver, eventId);
    }
    template <class T>
    requires(std::is_base_of_v<Eng::Component, T>&& std::is_base_of_v<IMsgReceiver, T>) void RegisterMsg(
        T* receiver, std::initializer_list<int> eventIds) {
        for (int id : eventIds) RegisterComponent(receiver, receiver, id);
    }
    // Any other receiver: `life` expires when it is deleted; an empty `life` means the
    // receiver lives until it unregisters (process-wide managers).
    void RegisterMsg(IMsgReceiver* receiver, int eventId, std::weak_ptr<const void> life = {});
    void RegisterMsg(IMsgReceiver* receiver, const std::vector<int>& eventIds,
                     std::weak_ptr<const void> life = {});

    void UnRegisterMsg(IMsgReceiver* receiver, int eventId);
    void UnRegisterAll(IMsgReceiver* receiver);

    // `create` runs once, just before the first message of the block `managerId` is
    // routed; it makes the block's manager object, which registers its ids. Replaces an
    // earlier factory of the block.
    void RegisterManagerFactory(int managerId, std::function<void()> create);

    // The manager of a block (ManagerID::UI, Net, Download, ...), or null when nothing
    // has registered in that block yet.
    MsgManager* Manager(int managerId) const;
    // Live receivers of an id.
    int ReceiverCount(int eventId) const;

    // Forgets every manager, registration and factory (tests).
    void Reset();

private:
    void RegisterComponent(Eng::Component* owner, IMsgReceiver* receiver, int eventId);
    MsgManager& ManagerFor(int eventId);

    std::map<int, std::unique_ptr<MsgManager>> mManagers;                    // by manager id
    std::map<int, std::function<void()>> mFactories;                         // by manager id, until run
    std::shared_ptr<const char> mForever = std::make_shared<const char>(0);  // life of unowned receivers
};

}  // namespace Qel
