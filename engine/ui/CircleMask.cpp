// Circular soft mask.
#include "engine/ui/CircleMask.h"

#include "engine/ui/UiTextures.h"

namespace Eng {

void CircleMask::Awake() {
    mask = UiTextures::Load(soft ? "builtin:soft-circle" : "builtin:circle");
}

// Reloads the texture at once, so a change made after Awake has run still takes effect.
void CircleMask::SetSoft(bool s) {
    soft = s;
    mask = UiTextures::Load(soft ? "builtin:soft-circle" : "builtin:circle");
}

}  // namespace Eng
