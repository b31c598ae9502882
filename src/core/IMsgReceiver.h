// IMsgReceiver: what an object registered with the message centre implements; routed
// messages of its ids arrive in ProcessMsg on the main thread during the send.
#pragma once

#include "src/core/MsgBase.h"

namespace Qel {

class IMsgReceiver {
public:
    virtual ~IMsgReceiver() = default;
    virtual void ProcessMsg(int eventId, MsgBase& msg) = 0;
};

}  // namespace Qel
