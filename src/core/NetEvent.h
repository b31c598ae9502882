// NetEvent: the ids of the network manager's range (9000-9002).
#pragma once

namespace Qel {

struct NetEvent {
    static constexpr int Began = 9000;        // the network manager's id
    static constexpr int RequestHttp = 9001;  // id of every HTTP request message
    static constexpr int Ended = 9002;        // last id of the range
};

}  // namespace Qel
