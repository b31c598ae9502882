// MsgUIEffect: an effect to play, handed directly to the effect sub-panels; CanNextAction
// is called when the effect lets reading go on.
#pragma once

#include <functional>

#include "src/data/JEffect.h"

namespace Qel {

class MsgUIEffect {
public:
    std::function<void()> CanNextAction;      // run when reading may go on
    eOverType Type = eOverType::None;         // transition
    eOverTo TypeTo = eOverTo::None;           // transition direction
    eAddonType AddOnType = eAddonType::None;  // add-on effect
};

}  // namespace Qel
