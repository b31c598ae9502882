// Circular soft mask.
#include "engine/ui/images/CircleMask.h"

#include "engine/ui/UITextures.h"

namespace Eng {

// Loads one of two generated disc textures by the soft flag, on waking and again on each SetSoft
// call.
void CircleMask::Awake() {
    mask = UITextures::Load(soft ? "builtin:soft-circle" : "builtin:circle");
}

void CircleMask::SetSoft(bool s) {
    soft = s;
    mask = UITextures::Load(soft ? "builtin:soft-circle" : "builtin:circle");
}

}  // namespace Eng
