// CPU-side texture: pixels, dirty-rectangle tracking, decoding (stb_image) and PNG
// writing (stb_image_write).
#include "engine/gfx/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/gfx/GpuGarbage.h"

namespace Eng {

namespace {
uint8_t ToByte(float v) {
    const float c = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}
}  // namespace

Texture::Texture(int width, int height, TextureFormat format)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)), mFormat(format) {
    mPixels.assign(static_cast<size_t>(mWidth) * mHeight * BytesPerPixel(), 0);
}

Texture::Texture(int width, int height, NoPixels)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)), mFormat(TextureFormat::RGBA8) {}

Texture::~Texture() {
    GpuGarbage::AddTexture(mGpu.context, mGpu.id);
    GpuGarbage::AddFramebuffer(mGpu.context, mGpu.framebuffer);
}

namespace {
Texture::Decoder& FallbackDecoder() {
    static Texture::Decoder decoder;
    return decoder;
}
}  // namespace

void Texture::SetFallbackDecoder(Decoder decoder) {
    FallbackDecoder() = std::move(decoder);
}

Result<std::shared_ptr<Texture>> Texture::Decode(std::string_view bytes) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        const std::string reason = stbi_failure_reason() ? stbi_failure_reason() : "unknown format";
        if (FallbackDecoder()) {
            auto other = FallbackDecoder()(bytes);
            if (other.ok()) return other;
            return Fail("image decode failed: " + reason + "; " + other.error());
        }
        return Fail("image decode failed: " + reason);
    }
    auto tex = std::make_shared<Texture>(w, h, TextureFormat::RGBA8);
    std::memcpy(tex->mPixels.data(), data, static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return tex;
}

Result<std::shared_ptr<Texture>> Texture::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open image " + path.string());
    std::stringstream ss;
    ss << in.rdbuf();
    auto result = Decode(ss.str());
    if (!result.ok()) return Fail(path.string() + ": " + result.error());
    result.value()->name = path.filename().string();
    return result;
}

const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(1, 1);
        t->Fill(Color{1, 1, 1, 1});
        t->name = "white";
        return t;
    }();
    return white;
}

void Texture::EnsurePixels() {
    if (mPixels.empty() && !IsRenderTarget())
        mPixels.assign(static_cast<size_t>(mWidth) * mHeight * BytesPerPixel(), 0);
}

uint8_t* Texture::MutablePixels() {
    EnsurePixels();
    MarkDirty(0, 0, mWidth, mHeight);
    return mPixels.data();
}

void Texture::MarkDirty(int x, int y, int w, int h) {
    ++mContentVersion;
    if (w <= 0 || h <= 0) return;
    if (mDirtyW <= 0) {
        mDirtyX = x, mDirtyY = y, mDirtyW = w, mDirtyH = h;
        return;
    }
    const int x0 = std::min(mDirtyX, x), y0 = std::min(mDirtyY, y);
    const int x1 = std::max(mDirtyX + mDirtyW, x + w), y1 = std::max(mDirtyY + mDirtyH, y + h);
    mDirtyX = x0, mDirtyY = y0, mDirtyW = x1 - x0, mDirtyH = y1 - y0;
}

void Texture::MarkUploaded() {
    mDirtyAll = false;
    mDirtyW = mDirtyH = 0;
    if (discardPixelsAfterUpload && !mPixels.empty()) {
        mPixels.clear();
        mPixels.shrink_to_fit();
    }
}

void Texture::UpdateRect(int x, int y, int w, int h, const uint8_t* data, int srcStride) {
    EnsurePixels();
    if (mPixels.empty() || !data) return;
    const int bpp = BytesPerPixel();
    if (srcStride <= 0) srcStride = w * bpp;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, mWidth), y1 = std::min(y + h, mHeight);
    if (x1 <= x0 || y1 <= y0) return;
    for (int row = y0; row < y1; ++row) {
        const uint8_t* src =
            data + static_cast<size_t>(row - y) * srcStride + static_cast<size_t>(x0 - x) * bpp;
        uint8_t* dst = mPixels.data() + (static_cast<size_t>(row) * mWidth + x0) * bpp;
        std::memcpy(dst, src, static_cast<size_t>(x1 - x0) * bpp);
    }
    MarkDirty(x0, y0, x1 - x0, y1 - y0);
}

void Texture::Fill(Color color) {
    EnsurePixels();
    if (mPixels.empty()) return;
    if (mFormat == TextureFormat::R8) {
        std::fill(mPixels.begin(), mPixels.end(), ToByte(color.a));
    } else {
        const uint8_t px[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
        for (size_t i = 0; i < mPixels.size(); i += 4) std::memcpy(&mPixels[i], px, 4);
    }
    MarkDirty(0, 0, mWidth, mHeight);
}

void Texture::SetPixel(int x, int y, Color color) {
    EnsurePixels();
    if (mPixels.empty() || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    uint8_t* p = &mPixels[(static_cast<size_t>(y) * mWidth + x) * BytesPerPixel()];
    if (mFormat == TextureFormat::R8) {
        p[0] = ToByte(color.a);
    } else {
        p[0] = ToByte(color.r), p[1] = ToByte(color.g), p[2] = ToByte(color.b), p[3] = ToByte(color.a);
    }
    MarkDirty(x, y, 1, 1);
}

Color Texture::GetPixel(int x, int y) const {
    if (mPixels.empty() || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return Color{0, 0, 0, 0};
    const uint8_t* p = &mPixels[(static_cast<size_t>(y) * mWidth + x) * BytesPerPixel()];
    if (mFormat == TextureFormat::R8) return Color{1, 1, 1, p[0] / 255.0f};
    return Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::Resize(int width, int height) {
    width = std::max(width, 0), height = std::max(height, 0);
    if (width == mWidth && height == mHeight) return;
    if (!IsRenderTarget()) {
        const int bpp = BytesPerPixel();
        std::vector<uint8_t> grown(static_cast<size_t>(width) * height * bpp, 0);
        // A discarded buffer (see discardPixelsAfterUpload) has nothing to keep.
        const int rows = mPixels.empty() ? 0 : std::min(height, mHeight), cols = std::min(width, mWidth);
        for (int r = 0; r < rows; ++r)
            std::memcpy(&grown[static_cast<size_t>(r) * width * bpp],
                        &mPixels[static_cast<size_t>(r) * mWidth * bpp], static_cast<size_t>(cols) * bpp);
        mPixels.swap(grown);
    }
    mWidth = width, mHeight = height;
    mDirtyAll = true;
    ++mSizeGeneration;
    ++mContentVersion;
}

Status Texture::SavePng(const std::filesystem::path& path) const {
    if (mPixels.empty() || mWidth == 0 || mHeight == 0) return Fail("no pixels to write to " + path.string());
    const int comp = BytesPerPixel();
    if (!stbi_write_png(path.string().c_str(), mWidth, mHeight, comp, mPixels.data(), mWidth * comp))
        return Fail("cannot write PNG " + path.string());
    return {};
}

}  // namespace Eng
