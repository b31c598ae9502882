// TextureAtlas parsing: pages separated by blank lines; a line with ':' is a field of
// the page or of the region named by the last line without one.
#include "engine/media/TextureAtlas.h"

#include <cstdlib>
#include <sstream>

#include "engine/core/Strings.h"

namespace Eng {

namespace {

// Comma-separated integers; false when a part is not a number.
bool Ints(const std::string& value, std::vector<int>& out) {
    // Callers reuse one vector for every line, so old numbers must go first. An empty value
    // returns true with no numbers, which is why callers also check the count.
    out.clear();
    std::stringstream ss(value);
    std::string part;
    while (std::getline(ss, part, ',')) {
        std::string t(Trim(part));
        char* end = nullptr;
        long v = std::strtol(t.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "12px" leaves end on the p and
        // fails. An empty part would pass that test as 0, hence the separate check.
        if (t.empty() || *end) return false;
        out.push_back(static_cast<int>(v));
    }
    return true;
}

}  // namespace

// Walks the lines with two pieces of state: inPage tells whether a page name has been read since
// the last blank line, and region points to the region that receives fields, null while they still
// belong to the page. The first bad line ends the parse with its number.
Result<TextureAtlas> TextureAtlas::Parse(std::string_view text) {
    TextureAtlas atlas;
    std::istringstream in{std::string(text)};
    std::string raw;
    bool inPage = false;
    AtlasRegion* region = nullptr;
    int lineNo = 0;
    std::vector<int> nums;
    while (std::getline(in, raw)) {
        // Blank lines count too, so the number in an error matches the text.
        ++lineNo;
        std::string line(Trim(raw));
        if (line.empty()) {
            inPage = false;
            region = nullptr;
            continue;
        }
        auto colon = line.find(':');
        if (!inPage) {
            if (colon != std::string::npos)
                return Fail("atlas: line " + std::to_string(lineNo) + ": page name expected");
            atlas.mPages.push_back(AtlasPage{line});
            inPage = true;
            region = nullptr;
            continue;
        }
        if (colon == std::string::npos) {
            atlas.mRegions.push_back(AtlasRegion{});
            // The pointer is valid only until the vector grows again, and each push_back is
            // followed at once by a new assignment.
            region = &atlas.mRegions.back();
            region->name = line;
            region->page = static_cast<int>(atlas.mPages.size()) - 1;
            continue;
        }
        std::string key(Trim(line.substr(0, colon)));
        std::string value(Trim(line.substr(colon + 1)));
        auto bad = [&] { return Fail("atlas: line " + std::to_string(lineNo) + ": bad value for " + key); };
        if (!region) {
            // The same key can mean two things: "size" before the first region is the page's size,
            // after it the region's. A page exists here, because inPage is set only after one was
            // added.
            AtlasPage& page = atlas.mPages.back();
            if (key == "size") {
                if (!Ints(value, nums) || nums.size() != 2 || nums[0] <= 0 || nums[1] <= 0) return bad();
                page.width = nums[0];
                page.height = nums[1];
            } else if (key == "pma") {
                page.pma = value == "true";
            }  // format, filter, repeat: the renderer's defaults serve
            continue;
        }
        if (key == "rotate") {
            if (value == "true")
                region->degrees = 90;
            else if (value == "false")
                region->degrees = 0;
            else if (Ints(value, nums) && nums.size() == 1)
                region->degrees = nums[0] == 90 ? 90 : 0;
            else
                return bad();
            continue;
        }
        if (key == "index") {
            if (!Ints(value, nums) || nums.size() != 1) return bad();
            region->index = nums[0];
            continue;
        }
        if (key != "bounds" && key != "xy" && key != "size" && key != "offsets" && key != "orig" &&
            key != "offset")
            continue;  // split, pad and unknown keys do not change the quad
        if (!Ints(value, nums)) return bad();
        // Both spellings fill the same fields: "bounds: 2, 2, 50, 80" equals "xy: 2, 2" with
        // "size: 50, 80", and "offsets" likewise joins "offset" and "orig".
        size_t want = (key == "bounds" || key == "offsets") ? 4 : 2;
        if (nums.size() != want) return bad();
        if (key == "bounds") {
            region->x = nums[0], region->y = nums[1], region->width = nums[2], region->height = nums[3];
        } else if (key == "xy") {
            region->x = nums[0], region->y = nums[1];
        } else if (key == "size") {
            region->width = nums[0], region->height = nums[1];
        } else if (key == "offsets") {
            region->offsetX = nums[0], region->offsetY = nums[1];
            region->originalWidth = nums[2], region->originalHeight = nums[3];
        } else if (key == "orig") {
            region->originalWidth = nums[0], region->originalHeight = nums[1];
        } else {
            region->offsetX = nums[0], region->offsetY = nums[1];
        }
    }
    if (atlas.mPages.empty()) return Fail("atlas: no page");
    // Runs after the last line because a region's fields may come in any order.
    for (auto& r : atlas.mRegions) {
        if (r.width < 0 || r.height < 0) return Fail("atlas: region " + r.name + " has a negative size");
        // A region without an original size counts as unstripped. SkeletonGraphic divides by these
        // values to scale the quad.
        if (r.originalWidth == 0) r.originalWidth = r.width;
        if (r.originalHeight == 0) r.originalHeight = r.height;
    }
    // Needs the final page sizes and region rectangles, so it comes last.
    atlas.ComputeUvs();
    return atlas;
}

void TextureAtlas::ComputeUvs() {
    for (auto& r : mRegions) {
        const AtlasPage& p = mPages[static_cast<size_t>(r.page)];
        // A page without a size line divides by 1 instead of 0.
        float W = p.width > 0 ? static_cast<float>(p.width) : 1.f;
        float H = p.height > 0 ? static_cast<float>(p.height) : 1.f;
        bool rot = r.degrees == 90;
        // A rotated region occupies height x width pixels of the page.
        float u = r.x / W, v = r.y / H;  // v measured from the top here
        // For a rotated region of width 64 and height 32 at (64, 32) on a 256 x 256 page, u runs
        // from 0.25 to 96 / 256 = 0.375 and v from 0.125 to 96 / 256 = 0.375.
        float u2 = (r.x + (rot ? r.height : r.width)) / W;
        float v2 = (r.y + (rot ? r.width : r.height)) / H;
        // Corners bottom-left, top-left, top-right, bottom-right, as (u, v from top).
        float c[8];
        if (rot) {
            // The picture lies turned a quarter counter-clockwise on the page: its top edge is on
            // the left, so its bottom-left corner is found at the rectangle's bottom-right. In the
            // example above that corner is (0.375, 0.375), stored as (0.375, 0.625) after the
            // flip.
            float t[8] = {u2, v2, u, v2, u, v, u2, v};
            std::copy(t, t + 8, c);
        } else {
            float t[8] = {u, v2, u, v, u2, v, u2, v2};
            std::copy(t, t + 8, c);
        }
        for (int i = 0; i < 4; ++i) {
            r.uvs[i * 2] = c[i * 2];
            r.uvs[i * 2 + 1] = 1.f - c[i * 2 + 1];  // our v runs up from the bottom
        }
    }
}

// A linear search in file order, so the first of several regions with the same name wins. The
// pointer refers into the atlas and must not outlive it; null means no such region.
const AtlasRegion* TextureAtlas::Find(std::string_view name) const {
    for (const auto& r : mRegions)
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace Eng
