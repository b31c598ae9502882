// ResState: where a named asset stands in its load.
#pragma once

namespace Qel {

enum class ResState {
    Waiting,  // not loaded (never started, released, or failed)
    Loading,  // a load is queued or running
    Ready,    // the asset is held
};

}  // namespace Qel
