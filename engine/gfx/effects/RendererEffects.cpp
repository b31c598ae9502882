// The renderer's full-screen passes: copies, the separable blur (down-sampling,
// iterations with a growing "_BlurSize") and the post-effect chain.
#include <algorithm>

#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/RendererImpl.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/effects/BlurData.h"
#include "engine/gfx/effects/PostEffects.h"

namespace Eng {

namespace {
// Runs full-screen draws that each read one texture and write the bound target. Blur and
// ApplyPostEffects string such draws together, borrowing intermediate targets from a shared pool
// through Temporary. Holding the returned pointer is what reserves a target, and dropping it makes
// the target available again. FullScreenPass draws into whatever is bound, so BindTarget has to
// come first.
constexpr size_t POOL_LIMIT = 8;  // idle working targets kept for reuse
}

std::shared_ptr<RenderTexture> Renderer::Impl::Temporary(int width, int height) {
    // A use count of 1 means only the pool holds the target. A reused one still has its old
    // picture, so the caller must overwrite all of it.
    for (auto& rt : pool)
        if (rt.use_count() == 1 && rt->Width() == width && rt->Height() == height) return rt;
    // The limit is soft: when all the targets are in use, none is dropped and the pool grows past
    // 8.
    if (pool.size() >= POOL_LIMIT) {
        auto idle =
            std::find_if(pool.begin(), pool.end(), [](const auto& rt) { return rt.use_count() == 1; });
        if (idle != pool.end()) pool.erase(idle);
    }
    pool.push_back(RenderTexture::Create(width, height));
    return pool.back();
}

void Renderer::Impl::FullScreenPass(Texture& source, const Material& material, float pass) {
    GlProgram* prog = ProgramFor(*material.GetShader());
    if (!prog) prog = ProgramFor(*defaultMaterial->GetShader());
    const GpuVertex quad[4] = {
        {-1, 1, 0, 1, {255, 255, 255, 255}},
        {1, 1, 1, 1, {255, 255, 255, 255}},
        {1, -1, 1, 0, {255, 255, 255, 255}},
        {-1, -1, 0, 0, {255, 255, 255, 255}},
    };
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    // The pass replaces the target's pixels, alpha included; with blending on, leftovers in a
    // pooled target could show through.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(prog->id);
    glUniform4f(prog->view, 1, 1, 0, 0);
    glUniform1f(prog->time, effectTime);
    glUniform4f(prog->clip, -1e9f, -1e9f, 1e9f, 1e9f);
    glUniform1f(prog->useMask, 0);
    glActiveTexture(GL_TEXTURE0);
    // Must come before the id is read, since the id is 0 until the first upload.
    Upload(source);
    glBindTexture(GL_TEXTURE_2D, source.Gpu().id);
    glUniform1i(prog->mainTex, 0);
    // CPU images store row 0 at the top and need the flip; render targets don't.
    glUniform1f(prog->flipV, source.IsRenderTarget() ? 0.0f : 1.0f);
    glUniform4f(prog->texelSize, 1.0f / std::max(source.Width(), 1), 1.0f / std::max(source.Height(), 1),
                static_cast<float>(source.Width()), static_cast<float>(source.Height()));
    int unit = 2;
    ApplyMaterial(*prog, material, unit);
    const GLint passLoc = prog->Uniform("_Pass");
    if (passLoc >= 0) glUniform1f(passLoc, pass);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    ++stats.effectPasses;
    glBindVertexArray(0);
    glEnable(GL_BLEND);
}

void Renderer::Impl::Copy(Texture& source, RenderTexture* target, int width, int height) {
    BindTarget(target, width, height);
    FullScreenPass(source, *defaultMaterial, 0);
}

std::shared_ptr<RenderTexture> Renderer::Impl::Blur(Texture& source, const BlurData& data) {
    const int w = data.Reduced(source.Width()), h = data.Reduced(source.Height());
    // Integer division can reach 0: a source 3 pixels wide divided by 4 has no working size, and
    // the caller gets null.
    if (w <= 0 || h <= 0 || !blurMaterial) return nullptr;
    // The result is handed out, so it is a fresh target rather than one of the pool.
    auto result = RenderTexture::Create(w, h);
    Copy(source, result.get(), w, h);
    // Each iteration goes from result to temp and back, so no pass reads the texture it writes.
    // The screen defaults give sizes 2, 3, 4 and 5; zero iterations leave just the reduced copy.
    for (int c = 1; c <= data.blur_iteration; ++c) {
        blurMaterial->SetFloat("_BlurSize", data.BlurSizeAt(c));
        // Released at the end of each iteration, so the next one finds the same target in the
        // pool.
        auto temp = Temporary(w, h);
        BindTarget(temp.get(), w, h);
        FullScreenPass(*result, *blurMaterial, 0);
        BindTarget(result.get(), w, h);
        FullScreenPass(*temp, *blurMaterial, 1);
    }
    return result;
}

// Collects the enabled effects in their fixed order, then feeds each one's output to the next.
// Returns false without touching `output` when none can run, so the caller still has to show the
// scene itself.
bool Renderer::Impl::ApplyPostEffects(RenderTexture& scene, RenderTexture* output, int width, int height) {
    PostEffects& fx = PostEffects::Get();
    std::vector<Material*> chain;
    if (fx.grayScale.enabled && effectMaterials[0]) {
        effectMaterials[0]->SetFloat("_Fade", fx.grayScale.Fade);
        chain.push_back(effectMaterials[0].get());
    }
    if (fx.drunk.enabled && effectMaterials[1]) {
        effectMaterials[1]->SetFloat("_Amplitude", fx.drunk.amplitude);
        effectMaterials[1]->SetFloat("_Speed", fx.drunk.speed);
        chain.push_back(effectMaterials[1].get());
    }
    if (fx.posterize.enabled && effectMaterials[2]) {
        effectMaterials[2]->SetFloat("_Levels", fx.posterize.levels);
        chain.push_back(effectMaterials[2].get());
    }
    if (fx.colorYuv.enabled && effectMaterials[3]) {
        effectMaterials[3]->SetVector("_YuvShift", Vec3{fx.colorYuv.y, fx.colorYuv.u, fx.colorYuv.v});
        chain.push_back(effectMaterials[3].get());
    }
    if (fx.rain.enabled && effectMaterials[4]) {
        effectMaterials[4]->SetFloat("_Speed", fx.rain.Speed);
        chain.push_back(effectMaterials[4].get());
    }
    if (chain.empty()) return false;
    std::shared_ptr<RenderTexture> hold;  // keeps the previous pass's output alive
    Texture* src = &scene;
    for (size_t i = 0; i < chain.size(); ++i) {
        const bool last = i + 1 == chain.size();
        // The last effect writes straight to `output`. With three effects the path is scene to A,
        // A to B, B to output.
        std::shared_ptr<RenderTexture> dst = last ? nullptr : Temporary(width, height);
        BindTarget(last ? output : dst.get(), width, height);
        FullScreenPass(*src, *chain[i], 0);
        // Replaced only after the draw: src is a raw pointer, and without this hold Temporary
        // could hand out the target being read as the next one to write. The older target becomes
        // free here, so two are enough for a longer chain.
        hold = dst;
        src = dst.get();
    }
    return true;
}

}  // namespace Eng
