// BlurBackdrop: what UIBlurPanel and UIBlurElement share: the backdrop's blur parameters
// and the "blur_bg" node, the owner's first child, drawn behind everything else.
#pragma once

#include "engine/gfx/effects/BlurData.h"

namespace Eng {
class Node;
class RawImage;
}  // namespace Eng

namespace Qel {

struct BlurBackdrop {
    // Half resolution, three iterations: "_BlurSize" 2, 3 and 4.
    static constexpr Eng::BlurData BACKDROP_BLUR{3, 1, 2, 1};
    static constexpr const char* BG_NAME = "blur_bg";  // name of the backdrop node

    // Makes the backdrop node under `owner`: first child, scale 1, the game's full width
    // and height, local z 0, with an empty raw image. Returns its raw image.
    static Eng::RawImage* Create(Eng::Node& owner);
};

}  // namespace Qel
