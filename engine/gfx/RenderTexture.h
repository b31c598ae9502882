// Eng::RenderTexture: a texture the renderer draws into (blurred backdrops, effect
// passes, captures). Its pixels live on the GPU only; read them back with
// Renderer::ReadPixels. Dropping the last reference releases it.
#pragma once

#include <memory>

#include "engine/gfx/Texture.h"

namespace Eng {

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height);
    ~RenderTexture() override;

    static std::shared_ptr<RenderTexture> Create(int width, int height) {
        return std::make_shared<RenderTexture>(width, height);
    }

    bool IsRenderTarget() const override { return true; }
};

}  // namespace Eng
