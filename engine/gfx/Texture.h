// Eng::Texture: a CPU-side image (RGBA8, or R8 for the glyph atlas) with
// sub-rectangle updates. The renderer uploads it lazily: the whole image the first
// time or after a resize, then only the rows of the rectangle changed since.
// No GL types here; the GPU name is an opaque number the renderer owns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"

namespace Eng {

enum class TextureFormat {
    RGBA8,  // four bytes per pixel, straight alpha
    R8,     // one byte per pixel, drawn as white with that alpha (glyph coverage)
};

enum class TextureFilter { Linear, Nearest };
enum class TextureWrap { Clamp, Repeat };

class Texture {
public:
    // A cleared (transparent black) image.
    Texture(int width, int height, TextureFormat format = TextureFormat::RGBA8);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Decodes PNG, JPEG or WebP bytes (told apart by their signature, not a name) into an
    // RGBA8 texture; anything else, a broken or truncated file, or a picture larger than
    // 16384 pixels a side is an error that says why. Safe on any thread.
    static Result<std::shared_ptr<Texture>> Decode(std::string_view bytes);
    static Result<std::shared_ptr<Texture>> Load(const std::filesystem::path& path);
    // A shared 1x1 opaque white texture: what untextured graphics draw with.
    static const std::shared_ptr<Texture>& White();

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    TextureFormat Format() const { return mFormat; }
    int BytesPerPixel() const { return mFormat == TextureFormat::RGBA8 ? 4 : 1; }
    // Render targets have no CPU pixels; their content lives on the GPU only.
    virtual bool IsRenderTarget() const { return false; }

    // Row-major pixels, row 0 at the top of the image.
    const uint8_t* Pixels() const { return mPixels.data(); }
    // False for render targets and after the pixels were discarded.
    bool HasPixels() const { return !mPixels.empty(); }
    // Writable pixels; marks the whole image for upload.
    uint8_t* MutablePixels();
    // Copies `w` x `h` pixels (rows of `srcStride` bytes, 0 = tightly packed) into
    // the image at (x, y); the part outside the image is dropped.
    void UpdateRect(int x, int y, int w, int h, const uint8_t* data, int srcStride = 0);
    void Fill(Color color);
    void SetPixel(int x, int y, Color color);
    Color GetPixel(int x, int y) const;
    // Changes the size keeping the old pixels at the top-left (the atlas grows so).
    void Resize(int width, int height);
    // Writes the CPU pixels as a PNG file.
    Status SavePng(const std::filesystem::path& path) const;

    // Bumped by Resize: meshes whose texture coordinates depend on the size rebuild.
    uint64_t SizeGeneration() const { return mSizeGeneration; }
    // Bumped by every pixel change.
    uint64_t ContentVersion() const { return mContentVersion; }

    TextureFilter filter = TextureFilter::Linear;  // sampling between texels
    TextureWrap wrap = TextureWrap::Clamp;         // sampling outside 0..1
    std::string name;                              // for logs
    // Drop the CPU pixels once they are on the GPU (large pictures that never
    // change: backgrounds). Pixel reads then see transparent black, and a later
    // pixel update starts from a cleared image.
    bool discardPixelsAfterUpload = false;

    // --- for the renderer -------------------------------------------------------
    struct GpuState {
        uint64_t context = 0;       // renderer context the names below belong to
        uint32_t id = 0;            // GL texture name, 0 before the first upload
        uint32_t framebuffer = 0;   // GL framebuffer of a render target, 0 until drawn into
        int width = 0, height = 0;  // size of the GPU image
        TextureFilter filter = TextureFilter::Linear;  // sampling state last set
        TextureWrap wrap = TextureWrap::Clamp;         // wrap state last set
    };
    GpuState& Gpu() { return mGpu; }
    // The rectangle changed since the last upload (empty when clean) and whether
    // the whole image must go up.
    bool NeedsUpload() const { return mDirtyAll || mDirtyW > 0; }
    bool DirtyAll() const { return mDirtyAll; }
    void DirtyRect(int& x, int& y, int& w, int& h) const {
        x = mDirtyX, y = mDirtyY, w = mDirtyW, h = mDirtyH;
    }
    void MarkUploaded();

protected:
    // For render targets: size only, no CPU pixels.
    struct NoPixels {};
    Texture(int width, int height, NoPixels);
    void MarkDirty(int x, int y, int w, int h);
    // Re-creates a discarded pixel buffer (cleared) before a write.
    void EnsurePixels();

    int mWidth = 0;                                          // pixels
    int mHeight = 0;                                         // pixels
    TextureFormat mFormat;                                   // pixel layout
    std::vector<uint8_t> mPixels;                            // CPU copy, empty for render targets
    bool mDirtyAll = true;                                   // the whole image must be (re)uploaded
    int mDirtyX = 0, mDirtyY = 0, mDirtyW = 0, mDirtyH = 0;  // union of changed rects
    uint64_t mSizeGeneration = 1;                            // see SizeGeneration()
    uint64_t mContentVersion = 1;                            // see ContentVersion()
    GpuState mGpu;                                           // owned by the renderer
};

}  // namespace Eng
