// BlurViewHelper: the texture blur over the renderer.
#include "src/core/blur/BlurViewHelper.h"

#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"

namespace Qel {

// Blurs one texture within the call, so the callback has run by the time it returns, or is never
// called when there is nothing to hand over.
void BlurViewHelper::StartBlur(const std::shared_ptr<Eng::Texture>& src, const Eng::BlurData* data,
                               const Done& actionDone) {
    if (!src || !actionDone) return;
    const Eng::BlurData d = data ? *data : Eng::TEXTURE_BLUR_DEFAULTS;
    const int w = d.Reduced(src->Width()), h = d.Reduced(src->Height());
    if (w <= 0 || h <= 0) return;
    // Stays null if the renderer's blur yields nothing, and the check below then skips the
    // callback.
    std::shared_ptr<Eng::RenderTexture> out;
    if (Eng::Renderer* r = Eng::Renderer::Current(); r && r->IsReady())
        out = r->Blur(src, d);
    else
        out = Eng::RenderTexture::Create(w, h);
    if (out) actionDone(std::move(out));
}

}  // namespace Qel
