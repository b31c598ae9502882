// Render targets: size only on the CPU side; the renderer owns the GL objects.
#include "engine/gfx/RenderTexture.h"

#include "engine/gfx/GpuGarbage.h"

namespace Eng {

RenderTexture::RenderTexture(int width, int height) : Texture(width, height, NoPixels{}) {
    name = "render texture";
}

RenderTexture::~RenderTexture() {
    GpuGarbage::AddFramebuffer(mFramebuffer);
}

}  // namespace Eng
