// Font faces: loading through FreeType and HarfBuzz, metrics, the system default.
#include "engine/gfx/text/Font.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/gfx/text/FontImpl.h"

namespace Eng {

namespace {

// Turns font files or in-memory font data into Font objects that pair a FreeType face for glyph
// lookup, metrics and rasterising with a HarfBuzz font for shaping. Both loaders open the face
// through one shared FreeType library, then pass it with a HarfBuzz blob to MakeFont, which
// rejects non-scalable faces and builds the object. The process-wide default font sits behind a
// mutex and is searched for at most once. Metrics scale the face's design units to the requested
// size, and this counter numbers the fonts.
std::atomic<uint64_t> sNextFontId{1};

// Starts FreeType on the first call. A failed start is remembered as null, so it is logged once
// and both loaders then return an error.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) Log::Error("[gfx] FreeType failed to start");
        return l;
    }();
    return lib;
}

struct DefaultState {
    std::mutex mutex;
    std::shared_ptr<Font> font;  // chosen default
    bool searched = false;       // the system fonts were tried
};
DefaultState& Defaults() {
    static DefaultState s;
    return s;
}

}  // namespace

// The body runs before the members are destroyed, so `bytes` still exists while FreeType closes a
// face that reads from it.
Font::Impl::~Impl() {
    if (hb) hb_font_destroy(hb);
    if (face) FT_Done_Face(face);
}

void Font::Impl::SetPixelSize(int px) {
    if (px == setPixelSize) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    setPixelSize = px;
}

Font::Font(std::unique_ptr<Impl> impl, std::string name)
    : mImpl(std::move(impl)), mName(std::move(name)), mId(sNextFontId++) {}

Font::~Font() = default;

static Result<std::shared_ptr<Font>> MakeFont(std::unique_ptr<Font::Impl> impl, hb_blob_t* blob,
                                              int faceIndex, const std::string& what);

Result<std::shared_ptr<Font>> Font::Load(const std::filesystem::path& path, int faceIndex) {
    FT_Library lib = Library();
    if (!lib) return Fail("FreeType is not available");
    auto impl = std::make_unique<Impl>();
    if (FT_New_Face(lib, path.string().c_str(), faceIndex, &impl->face) != 0)
        return Fail("cannot open font " + path.string() + " face " + std::to_string(faceIndex));
    hb_blob_t* blob = hb_blob_create_from_file(path.string().c_str());
    return MakeFont(std::move(impl), blob, faceIndex, path.string());
}

Result<std::shared_ptr<Font>> Font::FromMemory(std::string bytes, int faceIndex) {
    FT_Library lib = Library();
    if (!lib) return Fail("FreeType is not available");
    auto impl = std::make_unique<Impl>();
    // The bytes move into the heap-allocated Impl before anything points at them. FreeType and the
    // read-only blob both use this buffer without copying it, so it must stay unchanged as long as
    // the face lives.
    impl->bytes = std::move(bytes);
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(impl->bytes.data()),
                           static_cast<FT_Long>(impl->bytes.size()), faceIndex, &impl->face) != 0)
        return Fail("cannot read font data, face " + std::to_string(faceIndex));
    hb_blob_t* blob = hb_blob_create(impl->bytes.data(), static_cast<unsigned>(impl->bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    return MakeFont(std::move(impl), blob, faceIndex, "memory font");
}

// Takes over the caller's blob reference and drops it on both paths. The HarfBuzz face and font
// hold their own references, so the local ones can be released at once.
static Result<std::shared_ptr<Font>> MakeFont(std::unique_ptr<Font::Impl> impl, hb_blob_t* blob,
                                              int faceIndex, const std::string& what) {
    if (!FT_IS_SCALABLE(impl->face)) {
        hb_blob_destroy(blob);
        return Fail("font is not scalable: " + what);
    }
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(faceIndex));
    hb_blob_destroy(blob);
    impl->hb = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    std::string name = impl->face->family_name ? impl->face->family_name : "font";
    if (impl->face->style_name) name += std::string(" ") + impl->face->style_name;
    return std::shared_ptr<Font>(new Font(std::move(impl), std::move(name)));
}

std::shared_ptr<Font> Font::Default() {
    auto& d = Defaults();
    std::lock_guard lock(d.mutex);
    if (d.font || d.searched) return d.font;
    // Set before the search, so a failed search is not repeated on later calls. SetDefault sets it
    // too, which makes its font win over the system candidates, even when it is null.
    d.searched = true;
    const std::pair<const char*, int> candidates[] = {
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
        {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
    };
    for (const auto& [path, face] : candidates) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        auto font = Load(path, face);
        if (font.ok()) {
            d.font = font.value();
            return d.font;
        }
        Log::Warn("[gfx] " + font.error());
    }
    Log::Error("[gfx] no CJK font found (install fonts-noto-cjk or fonts-wqy-microhei)");
    return nullptr;
}

void Font::SetDefault(std::shared_ptr<Font> font) {
    auto& d = Defaults();
    std::lock_guard lock(d.mutex);
    d.font = std::move(font);
    d.searched = true;
}

// A face with height 1200 and 1000 units per em gives 24 at size 20.
float Font::LineHeight(float size) const {
    const FT_Face f = mImpl->face;
    return static_cast<float>(f->height) / f->units_per_EM * size;
}

float Font::Ascender(float size) const {
    const FT_Face f = mImpl->face;
    return static_cast<float>(f->ascender) / f->units_per_EM * size;
}

// FreeType stores the descender as a negative number below the baseline, hence the sign change.
float Font::Descender(float size) const {
    const FT_Face f = mImpl->face;
    return -static_cast<float>(f->descender) / f->units_per_EM * size;
}

unsigned Font::GlyphIndex(char32_t codePoint) const {
    return FT_Get_Char_Index(mImpl->face, codePoint);
}

}  // namespace Eng
