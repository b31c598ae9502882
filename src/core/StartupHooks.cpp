// The start-up registration points in force for this process.
#include "src/core/StartupHooks.h"

namespace Qel {

StartupHooks& StartupHooks::Get() {
    static StartupHooks hooks;
    return hooks;
}

}  // namespace Qel
