// UIMsg: a message of the UI range with an optional payload of any type.
#pragma once

#include <any>

#include "src/core/MsgBase.h"

namespace Qel {

class UIMsg : public MsgBase {
public:
    explicit UIMsg(int eventid) : MsgBase(eventid) {}
    UIMsg(int eventid, std::any data) : MsgBase(eventid), Data(std::move(data)) {}

    std::any Data;  // the payload; empty when the id says it all

    // The payload as T, or null when it is empty or of another type.
    template <class T>
    const T* DataAs() const {
        return std::any_cast<T>(&Data);
    }
};

}  // namespace Qel
