// BlurViewHelper: blurs a given texture at once with the backdrops' algorithm
// (Eng::Renderer::Blur): the clear screen blurs a picture step by step with it.
#pragma once

#include <functional>
#include <memory>

#include "engine/gfx/effects/BlurData.h"

namespace Eng {
class RenderTexture;
class Texture;
}  // namespace Eng

namespace Qel {

class BlurViewHelper {
public:
    using Done = std::function<void(std::shared_ptr<Eng::RenderTexture>)>;

    // Blurs `src` now and hands `actionDone` a new render texture (the caller owns it).
    // Parameters: `data`, or the texture defaults when null. Without a renderer (headless
    // runs) the copy is a blank texture of the blurred size; an empty source or a
    // working size of 0 hands over nothing.
    static void StartBlur(const std::shared_ptr<Eng::Texture>& src, const Eng::BlurData* data,
                          const Done& actionDone);
};

}  // namespace Qel
