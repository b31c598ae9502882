// Eng::Renderer::Impl: the GL state behind the renderer, shared by its UI pass
// (Renderer.cpp), its effect passes (RendererEffects.cpp) and its 3D pass
// (Renderer3D.cpp). Only engine/gfx includes this.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"
#include "engine/scene/Rect.h"

namespace Eng {

class Material;
class Node;
class Shader;
class Texture;
class RenderTexture;
class Viewport3D;

// A linked UI program and the locations of the uniforms every UI program has.
struct GlProgram {
    GLuint id = 0;  // program name, 0 when it failed to build
    // Locations of the shared uniforms (see the shader sources in Renderer.cpp).
    GLint view = -1, flipV = -1, mainTex = -1, clip = -1, useMask = -1, mask = -1, maskRect = -1,
          maskFlipV = -1, maskAlpha = -1, texelSize = -1, time = -1;
    std::unordered_map<std::string, GLint> uniforms;  // material uniforms by name
    GLint Uniform(const std::string& name);
};

// One packed UI vertex as the GPU reads it.
struct GpuVertex {
    float x, y;       // world (UI) position
    float u, v;       // texture coordinates
    uint8_t rgba[4];  // colour, normalised bytes
};

struct ClipState {
    float xMin = -1e9f, yMin = -1e9f, xMax = 1e9f, yMax = 1e9f;  // world rect
    bool operator==(const ClipState&) const = default;
};

struct MaskState {
    Texture* texture = nullptr;     // null: no mask
    std::shared_ptr<Texture> hold;  // keeps the texture alive for the frame
    Rect rect;                      // world rect the mask covers
    float alpha = 1;                // multiplies the mask's coverage (AlphaMask::alpha)
    bool Same(const MaskState& o) const {
        return texture == o.texture && (!texture || (rect == o.rect && alpha == o.alpha));
    }
};

// A graphic whose quads are in the frame's vertex stream, remembered until the
// batches are drawn: a texture it samples may be resized later in the same walk
// (the glyph atlas grows for a text further on), and its UVs are then rebuilt.
struct DrawnGraphic {
    Node* node = nullptr;              // owner of the graphic (its transform)
    class Graphic* graphic = nullptr;  // the graphic drawn
    const Texture* texture = nullptr;  // main texture its mesh was built for
    uint64_t sizeGeneration = 0;       // that texture's SizeGeneration then
    size_t firstVertex = 0;            // in the frame's vertex stream
    size_t vertexCount = 0;            // vertices written
    float alpha = 1;                   // canvas-group alpha multiplied in
};

// A run of consecutive quads drawn with one call.
struct UIBatch {
    Texture* texture = nullptr;    // main texture (never null)
    Material* material = nullptr;  // null: the default material
    ClipState clip;                // clip rect
    MaskState mask;                // soft mask
    int firstQuad = 0;             // in the frame's vertex stream
    int quadCount = 0;
};

struct Renderer::Impl {
    bool ready = false;
    uint64_t contextId = 0;  // GpuGarbage id of this renderer's context
    GlFlavor flavor = GlFlavor::ES3;
    RenderStats stats;
    float effectTime = 0;

    // Programs by shader id; the 3D program separately.
    std::unordered_map<uint64_t, GlProgram> programs;
    GLuint program3d = 0;
    GLint p3dMvp = -1, p3dTex = -1, p3dColor = -1, p3dFlipV = -1;

    GLuint vao = 0, vbo = 0, ibo = 0;
    int iboQuads = 0;  // quads the index buffer covers
    GLuint vao3d = 0, vbo3d = 0, ibo3d = 0;

    std::shared_ptr<Material> defaultMaterial;
    std::shared_ptr<Material> blurMaterial;
    std::shared_ptr<Material> effectMaterials[5];  // grayscale, drunk, posterize, yuv, rain

    // The frame being built.
    std::vector<GpuVertex> vertices;
    std::vector<UIBatch> batches;
    std::vector<std::shared_ptr<Texture>> frameTextures;  // alive until the batches are drawn
    std::vector<DrawnGraphic> drawn;                      // graphics in `vertices`, in order
    float viewScaleX = 1, viewScaleY = 1;                 // world to clip space: scale
    float viewOffsetX = 0, viewOffsetY = 0;               // and offset
    int targetWidth = 0, targetHeight = 0;                // pixels of the bound target
    int fbWidth = 0, fbHeight = 0;                        // last default framebuffer size
    float rootWidth = 1920, rootHeight = 1080;            // UI units of the root drawn

    std::vector<std::shared_ptr<RenderTexture>> pool;  // working render targets

    // --- setup (Renderer.cpp) ---
    Result<GLuint> Compile(const std::string& fragmentBody, bool threeD);
    GlProgram* ProgramFor(const Shader& shader);
    void EnsureIndices(int quads);
    void Upload(Texture& texture);
    void BindTarget(RenderTexture* target, int width, int height);
    void CollectGarbage();

    // --- UI pass ---
    void Walk(Node* node, float parentAlpha, const ClipState& clip, const MaskState& mask);
    float alpha3d = 1;  // canvas-group alpha of the viewport being drawn
    void AddGraphicQuads(Node* node, class Graphic& graphic, float alpha, const ClipState& clip,
                         const MaskState& mask);
    void FlushBatches();
    // Rewrites the vertices of drawn graphics whose texture was resized after they
    // were added (their normalised UVs are stale).
    void RefreshResizedGraphics();
    void SetBlend(BlendMode mode);
    // Clears and draws the tree from `start` with the world rect `view` filling the target.
    void DrawUI(Node* start, const Rect& view, Color clear = Color{0, 0, 0, 1});
    // World point to pixels of the bound target.
    Vec2 WorldToTarget(Vec2 p) const;
    void ApplyMaterial(GlProgram& program, const Material& material, int& unit);

    // --- effects (RendererEffects.cpp) ---
    std::shared_ptr<RenderTexture> Temporary(int width, int height);
    // Draws `source` over the whole bound target with `material`.
    void FullScreenPass(Texture& source, const Material& material, float pass);
    void Copy(Texture& source, RenderTexture* target, int width, int height);
    std::shared_ptr<RenderTexture> Blur(Texture& source, const struct BlurData& data);
    bool ApplyPostEffects(RenderTexture& scene, RenderTexture* output, int width, int height);

    // --- 3D (Renderer3D.cpp) ---
    void Draw3D(Viewport3D& viewport);
};

}  // namespace Eng
