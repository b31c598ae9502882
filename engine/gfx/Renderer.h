// Eng::Renderer: draws the UI tree with OpenGL ES 3 (desktop GL 3.3 core where ES
// is missing) through libepoxy. The walk visits nodes in sibling order, skips
// inactive ones, multiplies canvas-group alpha into vertex colours, applies
// RectClip and AlphaMask, draws 3D viewports (panorama) where they sit in the
// tree, and merges consecutive quads sharing texture, material, clip and mask
// into one draw call. Then it serves blur requests and runs the post effects.
// A GL context must be current on the calling thread for every call but the
// constructor and Stats().
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/gfx/RenderStats.h"
#include "engine/gfx/effects/BlurData.h"
#include "engine/scene/Rect.h"

namespace Eng {

class Node;
class RenderTexture;
class Texture;
class UIRoot;

enum class GlFlavor { ES3, Desktop33 };

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the built-in programs. Fails (with the GL error text) when the
    // context is not GL ES 3 or GL 3.3.
    Status Init();
    bool IsReady() const;
    GlFlavor Flavor() const;
    // The renderer that last ran Init and still lives (null when none).
    static Renderer* Current();

    // Draws `root` into the default framebuffer sized screen width x height of
    // the root, serves blur requests and applies the post effects.
    void Draw(UIRoot& root);
    void Draw(UIRoot& root, int framebufferWidth, int framebufferHeight);
    // The same whole frame drawn into `target` instead (screenshots off screen).
    void Draw(UIRoot& root, RenderTexture& target);
    // Draws only the UI tree of `root` into `target` (no post effects, no blur requests).
    void DrawToTexture(UIRoot& root, RenderTexture& target);
    // Draws the subtree of `node` (active in the hierarchy) with the world rect
    // `view` filling `target`: a render-to-texture camera over part of the UI.
    void DrawToTexture(Node& node, const Rect& view, RenderTexture& target);
    // The same over `clear` instead of opaque black (a page's content on its paper).
    void DrawToTexture(Node& node, const Rect& view, RenderTexture& target, Color clear);

    // Blurs `source` now (down-sampling, iterations) into a new render texture.
    std::shared_ptr<RenderTexture> Blur(const std::shared_ptr<Texture>& source, const BlurData& data);

    // Pixels of the last frame drawn into the default framebuffer (call before the
    // buffers are swapped), as an RGBA8 texture with row 0 at the top.
    std::shared_ptr<Texture> ReadPixels();
    std::shared_ptr<Texture> ReadPixels(RenderTexture& target);
    // ReadPixels() written as a PNG file.
    Status SaveScreenshot(const std::string& path);

    // Waits until the GPU has carried out everything drawn so far. Frames that are
    // not presented end with it: an offscreen surface ignores the buffer swap, so
    // nothing else would ever flush the queued frames, and the driver would keep
    // every frame's buffers and targets alive.
    void Finish();

    const RenderStats& Stats() const;
    // Seconds of effect time (drunk wobble, rain); the app sets it from game time.
    void SetEffectTime(float seconds);

    struct Impl;

private:
    void DrawFrame(UIRoot& root, int width, int height, RenderTexture* target);
    std::unique_ptr<Impl> mImpl;
};

}  // namespace Eng
