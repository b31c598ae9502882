// Eng::TextureAtlas: the line-based texture atlas of skeletal portraits (pages and their
// regions, new "bounds/offsets" keys and the legacy "xy/size/orig/offset" ones).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace Eng {

class Texture;

// One picture of the atlas.
struct AtlasPage {
    std::string name;                  // image file name, relative to the atlas
    int width = 0, height = 0;         // "size"; 0 when absent (taken from the texture)
    bool pma = false;                  // premultiplied alpha
    std::shared_ptr<Texture> texture;  // set by the bundle loader
};

// One packed picture on a page.
struct AtlasRegion {
    std::string name;                           // looked up by attachment path
    int page = 0;                               // index into Pages()
    int x = 0, y = 0;                           // top-left in page pixels
    int width = 0, height = 0;                  // packed size (unrotated)
    int offsetX = 0, offsetY = 0;               // stripped whitespace left and bottom
    int originalWidth = 0, originalHeight = 0;  // size before stripping
    int degrees = 0;                            // 0 or 90 (stored rotated in the page)
    int index = -1;                             // frame index of a sequence
    // Corner texture coordinates, v = 0 at the bottom of the page image, in the order
    // bottom-left, top-left, top-right, bottom-right of the region as drawn.
    float uvs[8] = {};
};

class TextureAtlas {
public:
    static Result<TextureAtlas> Parse(std::string_view text);

    const std::vector<AtlasPage>& Pages() const { return mPages; }
    std::vector<AtlasPage>& Pages() { return mPages; }
    const std::vector<AtlasRegion>& Regions() const { return mRegions; }
    // The region of that name, null when absent.
    const AtlasRegion* Find(std::string_view name) const;
    // Recomputes the texture coordinates (after a page's size became known).
    void ComputeUvs();

private:
    std::vector<AtlasPage> mPages;      // in file order
    std::vector<AtlasRegion> mRegions;  // in file order
};

}  // namespace Eng
