// JResponse: the answer envelope of the game server. JResponse<T> carries the command's
// data (absent or null when the answer has none); JResponse<> has only code and message.
#pragma once

#include <memory>
#include <string>

#include "src/data/Reflect.h"

namespace Qel {

template <class T = void>
struct JResponse {
    std::shared_ptr<T> data;  // the command's result; may be absent or null
    int code = 0;             // 1 is success
    std::string msg;          // message for the player

    QEL_RECORD(JResponse, data, code, msg)
};

template <>
struct JResponse<void> {
    int code = 0;     // 1 is success
    std::string msg;  // message for the player

    QEL_RECORD(JResponse, code, msg)
};

}  // namespace Qel
