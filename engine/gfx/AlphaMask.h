// Eng::AlphaMask: a soft mask. Everything drawn under its node is multiplied by the
// alpha of a mask texture stretched over the node's world rectangle (a circle
// texture gives a round avatar, a gradient a fading edge). Outside the rectangle
// the mask is 0. One mask at a time: the nearest mask above a graphic wins. The
// mask's alpha scales its coverage.
#pragma once

#include <memory>

#include "engine/scene/Component.h"

namespace Eng {

class Texture;

class AlphaMask : public Component {
public:
    // The mask picture; null uses the main texture of a Graphic on the same node.
    std::shared_ptr<Texture> mask;
    // Draw the node's own graphic too (false: it only shapes the mask).
    bool showMaskGraphic = true;
    // Strength of the mask, 0-1: its coverage is multiplied by it, so everything
    // under the mask fades out as it goes to 0 (tweened by fades).
    float alpha = 1;

    // The texture in use (mask, or the node's graphic's), null when there is none.
    std::shared_ptr<Texture> EffectiveMask() const;
    // Pointer hits where the mask (times its alpha) is transparent are refused.
    bool IsRaycastLocationValid(Vec2 worldPoint) const override;
};

}  // namespace Eng
