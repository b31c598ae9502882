// The process-wide post-effect switches.
#include "engine/gfx/effects/PostEffects.h"

namespace Eng {

PostEffects& PostEffects::Get() {
    static PostEffects effects;
    return effects;
}

}  // namespace Eng
