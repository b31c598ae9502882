// MsgBase: the base of every message the message centre routes; it carries the event id
// that picks the manager and the registered receivers.
#pragma once

namespace Qel {

class MsgBase {
public:
    explicit MsgBase(int eventId) : EventId(eventId) {}
    virtual ~MsgBase() = default;

    int EventId;  // the id receivers registered for
};

}  // namespace Qel
