// CPU-side texture: pixels, dirty-rectangle tracking, decoding (PNG by libpng, JPEG by
// libjpeg-turbo, WebP by libwebp) and PNG writing (stb_image_write).
#include "engine/gfx/Texture.h"

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <stb_image_write.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/gfx/GpuGarbage.h"

namespace Eng {

namespace {
// Keeps a picture in CPU memory and records which part of it has changed, so that an upload can be
// limited to that part. Decode picks a decoder by the leading bytes; each decoder bounds the size
// first, then writes RGBA8 straight into a new texture through MutablePixels. Fill, SetPixel and
// UpdateRect make sure a buffer exists, change it and report the area to MarkDirty, which grows
// one rectangle and raises the content version. MarkUploaded clears that rectangle and may free
// the buffer. Resize marks everything dirty instead and raises the size generation.
uint8_t ToByte(float v) {
    const float c = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}
}  // namespace

Texture::Texture(int width, int height, TextureFormat format)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)), mFormat(format) {
    // The cast comes first so that the product is computed in size_t: 30000 x 30000 x 4 is 3.6
    // billion, more than an int holds.
    mPixels.assign(static_cast<size_t>(mWidth) * mHeight * BytesPerPixel(), 0);
}

// Leaves mPixels empty; EnsurePixels allocates it at the first CPU write unless the texture is a
// render target.
Texture::Texture(int width, int height, NoPixels)
    : mWidth(std::max(width, 0)), mHeight(std::max(height, 0)), mFormat(TextureFormat::RGBA8) {}

// The GL names are handed over together with the id of their context instead of being deleted
// here, since that context need not be current where the last reference goes away.
Texture::~Texture() {
    GpuGarbage::AddTexture(mGpu.context, mGpu.id);
    GpuGarbage::AddFramebuffer(mGpu.context, mGpu.framebuffer);
}

namespace {

// Larger than any texture the renderer takes; also keeps a forged header from asking
// for gigabytes.
constexpr int MAX_PICTURE_SIDE = 16384;

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

// Accepts sides from 1 to 16384 inclusive. DecodePng does not call it and gives libpng the same
// upper limit instead.
std::string SizeProblem(int w, int h) {
    if (w <= 0 || h <= 0) return "the picture is empty";
    if (w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE)
        return std::to_string(w) + "x" + std::to_string(h) + " is larger than " +
               std::to_string(MAX_PICTURE_SIDE) + " pixels a side";
    return {};
}

// libpng and libjpeg report errors by longjmp. The state they jump over lives on the heap
// (these structs), so nothing on the stack is changed between setjmp and the jump.
struct PngDecoding {
    std::jmp_buf jump;
    // A view only: the caller's bytes must outlive the decoding.
    std::string_view bytes;
    size_t pos = 0;
    std::string error;
    std::shared_ptr<Texture> texture;
    std::vector<png_bytep> rows;
};

void PngError(png_structp png, png_const_charp message) {
    auto* d = static_cast<PngDecoding*>(png_get_error_ptr(png));
    d->error = message ? message : "unknown error";
    // libpng requires that its error handler does not return, so control goes back to the setjmp
    // in DecodePng.
    std::longjmp(d->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}  // ancillary problems (profiles, text) are not errors

void PngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* d = static_cast<PngDecoding*>(png_get_io_ptr(png));
    // Compares with what is left rather than adding count to pos, which could overflow. With 100
    // bytes and pos 90, a read of 12 fails because only 10 remain; pos therefore never passes the
    // end.
    if (count > d->bytes.size() - d->pos) png_error(png, "the file is truncated");
    std::memcpy(out, d->bytes.data() + d->pos, count);
    d->pos += count;
}

// Any PNG (grey, palette, with or without alpha or tRNS, 1 to 16 bits, interlaced) as RGBA8;
// 16-bit samples keep their high byte.
Result<std::shared_ptr<Texture>> DecodePng(std::string_view bytes) {
    auto d = std::make_unique<PngDecoding>();
    d->bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d.get(), PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Fail(std::string("PNG: out of memory"));
    }
    // setjmp returns 0 when first called; a later error resumes here with 1. The libpng structs
    // must be destroyed by hand, while a half-filled texture and the row table go with `d`.
    if (setjmp(d->jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Fail("PNG: " + d->error);
    }
    png_set_read_fn(png, d.get(), PngRead);
    // Must come before png_read_info, so that an oversized header fails before any pixel buffer is
    // allocated.
    png_set_user_limits(png, MAX_PICTURE_SIDE, MAX_PICTURE_SIDE);
    png_read_info(png, info);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // opaque alpha where the file has none
    png_set_interlace_handling(png);
    // Applies the conversions requested above to `info`; only after this does png_get_rowbytes
    // describe the converted rows.
    png_read_update_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    // libpng writes whole rows through the pointers below, so a row that is not exactly 4 bytes
    // per pixel would not match the buffer.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected pixel layout");
    d->texture = std::make_shared<Texture>(w, h, TextureFormat::RGBA8);
    uint8_t* px = d->texture->MutablePixels();
    d->rows.resize(static_cast<size_t>(h));
    // Interlaced files are filled in over several passes, so libpng needs the address of every row
    // at once.
    for (int y = 0; y < h; ++y) d->rows[static_cast<size_t>(y)] = px + static_cast<size_t>(y) * w * 4;
    png_read_image(png, d->rows.data());
    // Reads the chunks after the image data, so a file cut off there still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return std::move(d->texture);
}

struct JpegDecoding {
    jpeg_error_mgr err{};  // first: libjpeg's callbacks get this address back
    std::jmp_buf jump;
    std::string error;
    std::shared_ptr<Texture> texture;
};

void JpegError(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<JpegDecoding*>(cinfo->err);
    char message[JMSG_LENGTH_MAX] = {};
    cinfo->err->format_message(cinfo, message);
    d->error = message;
    std::longjmp(d->jump, 1);
}

// A file that ends early is an error (libjpeg would fill the rest with grey); other
// warnings (corrupt but readable data) stay quiet.
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<JpegDecoding*>(cinfo->err)->error = "the file is truncated";
        std::longjmp(reinterpret_cast<JpegDecoding*>(cinfo->err)->jump, 1);
    }
}

// Baseline or progressive JPEG, grey or colour, as RGBA8.
Result<std::shared_ptr<Texture>> DecodeJpeg(std::string_view bytes) {
    auto d = std::make_unique<JpegDecoding>();
    // make_unique zeroes the struct. If jpeg_create_decompress itself fails, the cleanup below
    // finds a null memory manager and has nothing to free.
    auto cinfo = std::make_unique<jpeg_decompress_struct>();
    cinfo->err = jpeg_std_error(&d->err);
    d->err.error_exit = JpegError;
    d->err.emit_message = JpegMessage;
    // Must be set before the first libjpeg call, because JpegError and JpegMessage both jump here.
    if (setjmp(d->jump)) {
        jpeg_destroy_decompress(cinfo.get());
        return Fail("JPEG: " + d->error);
    }
    jpeg_create_decompress(cinfo.get());
    jpeg_mem_src(cinfo.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(cinfo.get(), TRUE);
    const int w = static_cast<int>(cinfo->image_width), h = static_cast<int>(cinfo->image_height);
    d->error = SizeProblem(w, h);
    // Takes the same exit as libjpeg's own errors, so the cleanup stands in one place.
    if (!d->error.empty()) std::longjmp(d->jump, 1);
    // A libjpeg-turbo extension: rows come out as four bytes with opaque alpha, matching the
    // texture's layout without a conversion step.
    cinfo->out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(cinfo.get());
    d->texture = std::make_shared<Texture>(w, h, TextureFormat::RGBA8);
    uint8_t* px = d->texture->MutablePixels();
    while (cinfo->output_scanline < cinfo->output_height) {
        // output_scanline is the index of the next row and advances with each row read, so it also
        // gives the place to write to.
        JSAMPROW row = px + static_cast<size_t>(cinfo->output_scanline) * w * 4;
        jpeg_read_scanlines(cinfo.get(), &row, 1);
    }
    jpeg_finish_decompress(cinfo.get());
    jpeg_destroy_decompress(cinfo.get());
    return std::move(d->texture);
}

Result<std::shared_ptr<Texture>> DecodeWebp(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    int w = 0, h = 0;
    // Reads only the header, so the size is checked before a buffer of w * h * 4 bytes is
    // allocated.
    if (!WebPGetInfo(data, bytes.size(), &w, &h)) return Fail(std::string("WebP: not a readable picture"));
    if (const std::string problem = SizeProblem(w, h); !problem.empty()) return Fail("WebP: " + problem);
    auto tex = std::make_shared<Texture>(w, h, TextureFormat::RGBA8);
    const size_t size = static_cast<size_t>(w) * h * 4;
    if (!WebPDecodeRGBAInto(data, bytes.size(), tex->MutablePixels(), size, w * 4))
        return Fail(std::string("WebP: the picture data is corrupt or truncated"));
    return tex;
}

}  // namespace

Result<std::shared_ptr<Texture>> Texture::Decode(std::string_view bytes) {
    // This failure stands when no signature matches.
    Result<std::shared_ptr<Texture>> result = Fail(std::string("not a PNG, JPEG or WebP picture"));
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n"))
        result = DecodePng(bytes);
    else if (StartsWith(bytes, "\xFF\xD8\xFF"))
        result = DecodeJpeg(bytes);
    else if (StartsWith(bytes, "RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP")
        result = DecodeWebp(bytes);
    // Each layer adds its prefix, so Load can report "pic.png: image decode failed: PNG: the file
    // is truncated".
    if (!result.ok()) return Fail("image decode failed: " + result.error());
    return result;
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

// One texture shared by all callers and built on first use; changing its pixels would change it
// for everyone.
const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(1, 1);
        t->Fill(Color{1, 1, 1, 1});
        t->name = "white";
        return t;
    }();
    return white;
}

// Brings back a buffer that was discarded after upload or never allocated. It is filled with
// zeros: the earlier picture is not recovered.
void Texture::EnsurePixels() {
    if (mPixels.empty() && !IsRenderTarget())
        mPixels.assign(static_cast<size_t>(mWidth) * mHeight * BytesPerPixel(), 0);
}

// Marks the whole texture dirty before the caller has written anything, so the writing must be
// finished before the next upload. The pointer becomes invalid when the texture changes size or
// its pixels are discarded.
uint8_t* Texture::MutablePixels() {
    EnsurePixels();
    MarkDirty(0, 0, mWidth, mHeight);
    return mPixels.data();
}

void Texture::MarkDirty(int x, int y, int w, int h) {
    // Raised even for an empty rectangle.
    ++mContentVersion;
    if (w <= 0 || h <= 0) return;
    if (mDirtyW <= 0) {
        mDirtyX = x, mDirtyY = y, mDirtyW = w, mDirtyH = h;
        return;
    }
    // Keeps one bounding box, not a list. A dirty 10 x 10 area at (0, 0) joined with a 4 x 4 area
    // at (20, 5) becomes 24 x 10 at (0, 0), including the untouched gap.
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
    // A stride of 0 or less means tightly packed rows.
    if (srcStride <= 0) srcStride = w * bpp;
    // Clips the rectangle to the texture. With x = -2 and w = 5, x0 is 0 and x1 is 3: the source
    // pointer below skips two pixels and three are copied.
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
        // A one-channel texture stores only alpha; red, green and blue are ignored. GetPixel
        // mirrors this by returning white with the stored alpha, so 0.5 is kept as 128 and read
        // back as about 0.502.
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
    // Being const, this does not allocate: a texture without CPU pixels reads as transparent
    // black, as does a position outside it.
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
        // Rows have a new length, so the old ones are copied one by one into a zeroed buffer.
        // Going from 4 x 4 to 6 x 3 in RGBA8 copies three rows of 16 bytes to offsets 0, 24 and
        // 48; the top-left corner stays in place.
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
    // Lets users of the texture notice that normalised UVs computed for the old size no longer
    // fit.
    ++mSizeGeneration;
    ++mContentVersion;
}

Status Texture::SavePng(const std::filesystem::path& path) const {
    // Render targets and textures whose pixels were discarded have nothing in CPU memory, so they
    // fail here.
    if (mPixels.empty() || mWidth == 0 || mHeight == 0) return Fail("no pixels to write to " + path.string());
    const int comp = BytesPerPixel();
    if (!stbi_write_png(path.string().c_str(), mWidth, mHeight, comp, mPixels.data(), mWidth * comp))
        return Fail("cannot write PNG " + path.string());
    return {};
}

}  // namespace Eng
