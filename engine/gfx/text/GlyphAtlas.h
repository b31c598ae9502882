// Eng::GlyphAtlas: the shared glyph cache. Glyphs are rasterised by FreeType on
// first use and packed in rows (shelves) into one R8 texture that doubles its
// height when full up to 4096, then its width up to 4096; after that it is cleared
// and refilled. Old glyphs keep their texels when it grows; texts rebuild their
// texture coordinates because the texture's size generation changes.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Eng {

class Font;
class Texture;

class GlyphAtlas {
public:
    struct Glyph {
        int x = 0, y = 0;           // top-left texel in the atlas (row 0 at the top)
        int width = 0, height = 0;  // bitmap size in texels (0 for blanks)
        float bearingX = 0;         // pen to the bitmap's left edge, pixels
        float bearingY = 0;         // baseline to the bitmap's top edge, pixels (up)
    };

    static GlyphAtlas& Shared();
    GlyphAtlas(int width = 1024, int height = 256);
    ~GlyphAtlas();

    // The glyph of `glyphIndex` in `font` at a pixel size, rasterised if new.
    // Null when the atlas cannot hold it.
    const Glyph* Get(const Font& font, unsigned glyphIndex, int pixelSize, bool bold);

    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    int GlyphCount() const { return static_cast<int>(mGlyphs.size()); }
    // How often the texture grew (or was cleared when at its largest).
    int GrowCount() const { return mGrowCount; }
    // How often every glyph was dropped (Clear, or full at the largest size).
    int ClearCount() const { return mClearCount; }
    // Empties the cache (tests).
    void Clear();

private:
    bool Place(int w, int h, int& x, int& y);
    bool Grow();

    std::shared_ptr<Texture> mTexture;            // R8 coverage
    std::unordered_map<uint64_t, Glyph> mGlyphs;  // key: font, size, bold, glyph index
    int mShelfLeft = 0;    // left edge of new shelves (moves right when the atlas widens)
    int mShelfX = 0;       // next free x on the current shelf
    int mShelfY = 0;       // top of the current shelf
    int mShelfHeight = 0;  // tallest glyph on the current shelf
    int mGrowCount = 0;    // see GrowCount()
    int mClearCount = 0;   // see ClearCount()
};

}  // namespace Eng
