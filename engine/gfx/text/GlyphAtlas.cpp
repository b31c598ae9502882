// The shared glyph atlas: FreeType rasterising and shelf packing into an R8 texture.
#include "engine/gfx/text/GlyphAtlas.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/text/FontImpl.h"

#include FT_OUTLINE_H

namespace Eng {

namespace {
constexpr int MAX_SIZE = 4096;
constexpr int PADDING = 1;  // empty texels between glyphs so linear filtering does not bleed

uint64_t Key(const Font& font, unsigned glyph, int px, bool bold) {
    return (static_cast<uint64_t>(font.Id() & 0xFFFF) << 48) | (static_cast<uint64_t>(px & 0x7FF) << 37) |
           (static_cast<uint64_t>(bold ? 1 : 0) << 36) | glyph;
}
}  // namespace

GlyphAtlas& GlyphAtlas::Shared() {
    static GlyphAtlas atlas;
    return atlas;
}

GlyphAtlas::GlyphAtlas(int width, int height)
    : mTexture(std::make_shared<Texture>(width, height, TextureFormat::R8)) {
    mTexture->name = "glyph atlas";
}

GlyphAtlas::~GlyphAtlas() = default;

void GlyphAtlas::Clear() {
    ++mClearCount;
    mGlyphs.clear();
    mShelfLeft = mShelfX = mShelfY = mShelfHeight = 0;
    mTexture->Fill(Color{0, 0, 0, 0});
}

bool GlyphAtlas::Grow() {
    const int w = mTexture->Width(), h = mTexture->Height();
    ++mGrowCount;
    if (h < MAX_SIZE) {
        mTexture->Resize(w, h * 2);
        return true;
    }
    if (w < MAX_SIZE) {
        // A wider atlas: a fresh column of shelves to the right of the old ones.
        mTexture->Resize(w * 2, h);
        return true;
    }
    // At the largest size: start over. Texts rebuild because the size generation
    // changes even though the size does not.
    Log::Warn("[gfx] glyph atlas full; clearing it");
    mTexture->Resize(w, h - 1);
    mTexture->Resize(w, h);
    ++mClearCount;
    mGlyphs.clear();
    mShelfLeft = mShelfX = mShelfY = mShelfHeight = 0;
    return true;
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    const int pw = w + PADDING, ph = h + PADDING;
    if (pw > MAX_SIZE || ph > MAX_SIZE) return false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (mShelfX + pw > mTexture->Width()) {
            mShelfY += mShelfHeight;
            mShelfX = mShelfLeft;
            mShelfHeight = 0;
        }
        if (mShelfY + ph <= mTexture->Height() && mShelfX + pw <= mTexture->Width()) {
            x = mShelfX, y = mShelfY;
            mShelfX += pw;
            mShelfHeight = std::max(mShelfHeight, ph);
            return true;
        }
        const int oldWidth = mTexture->Width();
        const size_t before = mGlyphs.size();
        Grow();
        if (mGlyphs.size() < before) continue;  // cleared: shelves restart at the top
        if (mTexture->Width() > oldWidth) {
            // Widened: the old area is full, new shelves run in the empty right part.
            mShelfLeft = mShelfX = oldWidth;
            mShelfY = 0;
            mShelfHeight = 0;
        }
    }
    return false;
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(const Font& font, unsigned glyphIndex, int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 1, 2047);
    const uint64_t key = Key(font, glyphIndex, pixelSize, bold);
    if (auto it = mGlyphs.find(key); it != mGlyphs.end()) return &it->second;

    Font::Impl& impl = font.Internals();
    impl.SetPixelSize(pixelSize);
    // Unhinted outlines: hinting CJK glyphs costs time and changes little at UI sizes.
    if (FT_Load_Glyph(impl.face, glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
    FT_GlyphSlot slot = impl.face->glyph;
    if (bold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(pixelSize * 64 / 24));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return nullptr;

    const FT_Bitmap& bmp = slot->bitmap;
    Glyph g;
    g.width = static_cast<int>(bmp.width);
    g.height = static_cast<int>(bmp.rows);
    g.bearingX = static_cast<float>(slot->bitmap_left);
    g.bearingY = static_cast<float>(slot->bitmap_top);
    if (g.width > 0 && g.height > 0) {
        if (!Place(g.width, g.height, g.x, g.y)) return nullptr;
        // Growing never touches the FreeType slot: its bitmap is still this glyph's.
        mTexture->UpdateRect(g.x, g.y, g.width, g.height, bmp.buffer, bmp.pitch);
    }
    return &mGlyphs.emplace(key, g).first->second;
}

}  // namespace Eng
