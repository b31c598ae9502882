// MsgManager: one block of 3000 message ids (UI, network, download, ...). It keeps the
// receivers registered per id in registration order and delivers to those still alive.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/scene/Ref.h"
#include "src/core/IMsgReceiver.h"
#include "src/core/MsgBase.h"

namespace Eng {
class Component;
}

namespace Qel {

class MsgManager {
public:
    explicit MsgManager(int managerId) : mManagerId(managerId) {}

    int ManagerId() const { return mManagerId; }

    // `life` expires when the receiver is deleted; `component`, when the receiver is a
    // scene component, also ends delivery as soon as it or its node is queued for
    // destruction. A receiver already registered for the id is not added twice.
    void Register(int eventId, IMsgReceiver* receiver, std::weak_ptr<const void> life,
                  Eng::Ref<Eng::Component> component);
    void Unregister(int eventId, IMsgReceiver* receiver);
    void UnregisterAll(IMsgReceiver* receiver);

    // Delivers to every live receiver of the message's id, in registration order, and
    // returns how many received it. Receivers registered during the delivery wait for the
    // next message; receivers removed during it are skipped.
    int Deliver(MsgBase& msg);

    // Live receivers of an id.
    int ReceiverCount(int eventId) const;

private:
    struct Entry {
        IMsgReceiver* receiver = nullptr;    // the object handling ProcessMsg
        std::weak_ptr<const void> life;      // expires with the receiver
        Eng::Ref<Eng::Component> component;  // set for scene components
        bool isComponent = false;            // component above is meaningful
        bool removed = false;                // unregistered while a delivery ran
    };
    static bool IsLive(const Entry& e);
    void Prune(int eventId);

    int mManagerId;                                                 // first id of the block
    std::map<int, std::vector<std::shared_ptr<Entry>>> mReceivers;  // per id, in registration order
    int mDelivering = 0;                                            // nesting of Deliver calls
};

}  // namespace Qel
