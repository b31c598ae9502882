// The glyph atlas: caching, growth on demand keeping earlier glyphs' texels.
#include <gtest/gtest.h>

#include "engine/gfx/Texture.h"
#include "engine/gfx/text/Font.h"
#include "engine/gfx/text/GlyphAtlas.h"

using namespace Eng;

namespace {

// Sums the coverage bytes inside a glyph's rectangle, one byte per texel, as a fingerprint of its
// ink. The tests compare it before and after the atlas grows, and check that size and boldness
// make separate cache entries. They skip when no font is found.
long Coverage(const Texture& t, const GlyphAtlas::Glyph& g) {
    long sum = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x) sum += t.Pixels()[y * t.Width() + x];
    return sum;
}

TEST(GlyphAtlasTest, GrowsOnDemandAndKeepsEarlierGlyphs) {
    auto font = Font::Default();
    if (!font) GTEST_SKIP() << "no CJK font installed";
    GlyphAtlas atlas(256, 64);
    // Copied by value, so the same rectangle can be measured again after growth.
    const GlyphAtlas::Glyph first = *atlas.Get(*font, font->GlyphIndex(U'永'), 36, false);
    const long firstInk = Coverage(*atlas.GetTexture(), first);
    EXPECT_GT(firstInk, 0);
    const uint64_t generation = atlas.GetTexture()->SizeGeneration();

    // Cached: asking again adds nothing.
    atlas.Get(*font, font->GlyphIndex(U'永'), 36, false);
    EXPECT_EQ(atlas.GlyphCount(), 1);

    // 256 * 64 texels shared by 300 glyphs leaves about 54 each, far too few at size 36, so the
    // atlas must grow.
    for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c)
        ASSERT_NE(atlas.Get(*font, font->GlyphIndex(c), 36, false), nullptr);
    EXPECT_GT(atlas.GrowCount(), 0);
    EXPECT_GT(atlas.GetTexture()->Height(), 64);
    EXPECT_NE(atlas.GetTexture()->SizeGeneration(), generation);
    // Uses the old rectangle on the grown texture: the glyph must keep both its place and its
    // texels.
    EXPECT_EQ(Coverage(*atlas.GetTexture(), first), firstInk);
    EXPECT_EQ(atlas.ClearCount(), 0);
}

TEST(GlyphAtlasTest, SizesAndBoldAreSeparateEntries) {
    auto font = Font::Default();
    if (!font) GTEST_SKIP() << "no CJK font installed";
    GlyphAtlas atlas(256, 256);
    const unsigned g = font->GlyphIndex(U'字');
    const auto small = *atlas.Get(*font, g, 20, false);
    const auto big = *atlas.Get(*font, g, 40, false);
    const auto bold = *atlas.Get(*font, g, 40, true);
    EXPECT_EQ(atlas.GlyphCount(), 3);
    EXPECT_GT(big.width, small.width);
    EXPECT_GE(bold.width, big.width);
}

}  // namespace
