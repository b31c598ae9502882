// Render targets: size only on the CPU side; the renderer owns the GL objects.
#include "engine/gfx/RenderTexture.h"

namespace Eng {

RenderTexture::RenderTexture(int width, int height) : Texture(width, height, NoPixels{}) {
    name = "render texture";
}

// The framebuffer goes with the texture's GPU state (Texture's destructor).
RenderTexture::~RenderTexture() = default;

}  // namespace Eng
