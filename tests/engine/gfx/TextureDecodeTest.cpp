// Picture decoding: every PNG colour type and depth, JPEG and WebP come out as the same
// RGBA8 pixels, and broken, truncated, oversized or unknown files are errors that say why.
// The PNG and JPEG inputs are written here with libpng and libjpeg.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gfx/Texture.h"

using namespace Eng;

namespace {

// Plain ints, so that failures print as numbers and expected values need no casts.
struct Rgba {
    int r, g, b, a;
};

Rgba At(const Texture& t, int x, int y) {
    // Rows lie one after another without padding, four bytes to a pixel: (1, 1) in a picture 2
    // wide starts at (1 * 2 + 1) * 4 = 12. The caller keeps x and y inside the picture.
    const uint8_t* p = t.Pixels() + (static_cast<size_t>(y) * t.Width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// libpng's write callback. It is called for piece after piece of the file, so it appends to the
// string that was registered with png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

// The tables below fill this struct by position, so changing the order of the fields changes what
// their values mean.
struct PngSpec {
    int width = 2, height = 2;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlaced = false;
    // Samples of 16 bits are stored high byte first. With one bit per pixel a row still takes
    // whole bytes, filled from the top bit: 0x40 is 01..., a black and then a white pixel.
    std::vector<uint8_t> rows;           // all rows, packed as the file stores them
    std::vector<png_color> palette;      // palette pictures
    // May be shorter than the palette; entries beyond it are opaque. {0, 255} for three colours
    // leaves the third at 255.
    std::vector<png_byte> transparency;  // tRNS for palette entries
};

std::string WritePng(const PngSpec& s) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes them out ahead
    // of the picture data.
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.transparency.empty())
        png_set_tRNS(png, info, s.transparency.data(), static_cast<int>(s.transparency.size()), nullptr);
    png_write_info(png, info);
    // Dividing the bytes by the height gives the row length for any colour type: 16 / 2 = 8 for
    // RGBA, 2 / 2 = 1 for one-bit grey. The rows must therefore all be complete.
    const size_t stride = s.rows.size() / static_cast<size_t>(s.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < s.height; ++y) rows.push_back(const_cast<png_bytep>(s.rows.data() + y * stride));
    // Takes all rows at once, because interlacing goes over the picture in several passes, which
    // png_write_image handles itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A 16x16 JPEG of one colour (or grey level) at quality 95.
std::string WriteJpeg(int components, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // errors.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates its own and enlarges it as needed. Pointer and size are
    // final only after jpeg_finish_compress, and the caller has to free the memory.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = 16;
    c.image_height = 16;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are derived from the input colour space, so that is set first. The quality
    // follows, because this call resets it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    for (int x = 0; x < 16; ++x) {
        if (components == 1) {
            // For grey only r is used; g and b are ignored.
            row.push_back(r);
        } else {
            row.insert(row.end(), {r, g, b});
        }
    }
    // The library advances next_scanline, and the same row is written 16 times.
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Copied by length, since the data contains zero bytes, and before the buffer is freed.
    std::string out(reinterpret_cast<char*>(mem), size);
    free(mem);
    return out;
}

std::string Fixture(const char* name) {
    std::ifstream in(std::filesystem::path(QEL_GFX_FIXTURES) / name, std::ios::binary);
    // A file that cannot be opened gives an empty string and no error, so callers have to check
    // for that.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TextureDecodeTest, EveryPngKindDecodesToTheSameRgba8) {
    struct Case {
        const char* what;
        PngSpec png;
        Rgba first, last;  // the pixels at (0, 0) and (1, 1)
    };
    // Kinds without alpha must come out with 255, and grey must fill all three channels. A 16-bit
    // sample keeps its first byte, so 0x3344 becomes 0x33, while a one-bit 1 is stretched to 255.
    // The interlaced picture has the same pixels as the plain RGB one and must give the same
    // result.
    const Case cases[] = {
        {"RGBA with alpha",
         {2,
          2,
          PNG_COLOR_TYPE_RGBA,
          8,
          false,
          {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 0, 10, 20, 30, 40}},
         {255, 0, 0, 128},
         {10, 20, 30, 40}},
        {"RGB",
         {2, 2, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
         {1, 2, 3, 255},
         {10, 11, 12, 255}},
        {"grey",
         {2, 2, PNG_COLOR_TYPE_GRAY, 8, false, {0, 50, 100, 200}},
         {0, 0, 0, 255},
         {200, 200, 200, 255}},
        {"grey with alpha",
         {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {90, 0, 1, 1, 2, 2, 70, 200}},
         {90, 90, 90, 0},
         {70, 70, 70, 200}},
        {"one-bit grey",
         {2, 2, PNG_COLOR_TYPE_GRAY, 1, false, {0x40, 0xC0}},
         {0, 0, 0, 255},
         {255, 255, 255, 255}},
        {"palette with transparency",
         {2,
          2,
          PNG_COLOR_TYPE_PALETTE,
          8,
          false,
          {0, 1, 1, 2},
          {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
          {0, 255}},
         {255, 0, 0, 0},
         {0, 0, 255, 255}},
        {"16-bit RGBA keeps the high byte",
         {2, 2, PNG_COLOR_TYPE_RGBA, 16, false, {0x12, 0x34, 0x80, 0x00, 0xFF, 0xFF, 0x40, 0x01, 0,    0,   0,
                                                 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,
                                                 0,    0,    0,    0,    0xAB, 0xCD, 0xFF, 0x00, 0x01, 0x02}},
         {0x12, 0x80, 0xFF, 0x40},
         {0, 0xAB, 0xFF, 0x01}},
        {"16-bit grey",
         {2, 2, PNG_COLOR_TYPE_GRAY, 16, false, {0x80, 0x80, 0, 0, 0, 0, 0x33, 0x44}},
         {0x80, 0x80, 0x80, 255},
         {0x33, 0x33, 0x33, 255}},
        {"interlaced",
         {2, 2, PNG_COLOR_TYPE_RGB, 8, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
         {1, 2, 3, 255},
         {10, 11, 12, 255}},
    };
    for (const Case& c : cases) {
        auto tex = Texture::Decode(WritePng(c.png));
        ASSERT_TRUE(tex.ok()) << c.what << ": " << tex.error();
        ASSERT_EQ(tex.value()->Width(), 2) << c.what;
        ASSERT_EQ(tex.value()->Height(), 2) << c.what;
        // Opposite corners are compared, so a wrong row length, or rows or columns in reverse,
        // would show.
        const Rgba first = At(*tex.value(), 0, 0), last = At(*tex.value(), 1, 1);
        EXPECT_EQ(std::vector<int>({first.r, first.g, first.b, first.a}),
                  std::vector<int>({c.first.r, c.first.g, c.first.b, c.first.a}))
            << c.what;
        EXPECT_EQ(std::vector<int>({last.r, last.g, last.b, last.a}),
                  std::vector<int>({c.last.r, c.last.g, c.last.b, c.last.a}))
            << c.what;
    }
}

TEST(TextureDecodeTest, JpegAndWebpDecodeOpaque) {
    struct Case {
        const char* what;
        std::string bytes;
        int width;
        Rgba colour;
    };
    const Case cases[] = {
        {"colour JPEG", WriteJpeg(3, 200, 40, 90), 16, {200, 40, 90, 255}},
        {"grey JPEG", WriteJpeg(1, 120, 0, 0), 16, {120, 120, 120, 255}},
        {"WebP", Fixture("red4.webp"), 4, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // Catches a missing fixture here, before it turns up as a puzzling decode error.
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        auto tex = Texture::Decode(c.bytes);
        ASSERT_TRUE(tex.ok()) << c.what << ": " << tex.error();
        EXPECT_EQ(tex.value()->Width(), c.width) << c.what;
        const Rgba p = At(*tex.value(), 1, 1);
        // Lossy compression may move a flat colour by a few steps; alpha is not stored in a JPEG,
        // so it has to be exactly 255.
        EXPECT_NEAR(p.r, c.colour.r, 4) << c.what;
        EXPECT_NEAR(p.g, c.colour.g, 4) << c.what;
        EXPECT_NEAR(p.b, c.colour.b, 4) << c.what;
        EXPECT_EQ(p.a, 255) << c.what;
    }
}

TEST(TextureDecodeTest, BrokenFilesAreErrorsThatSayWhy) {
    // 64 x 64 pixels of 3 bytes, all 7. The size is large enough to leave picture data in the file
    // beyond its headers.
    std::string png = WritePng({64, 64, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(64 * 64 * 3, 7)});
    std::string jpeg = WriteJpeg(3, 10, 20, 30);
    std::string webp = Fixture("red4.webp");
    std::string badCrc = png;
    // The signature takes bytes 0 to 7, the chunk's length and type 8 to 15 and its 13 data bytes
    // 16 to 28. Byte 30 thus lies in the stored checksum: width, height and colour type stay
    // readable and only the checksum disagrees.
    badCrc[30] = static_cast<char>(badCrc[30] ^ 0x55);  // inside IHDR: its CRC no longer matches
    // A valid IHDR for 20000 x 20000 (with its CRC), then nothing.
    std::string huge;
    {
        png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(p);
        png_set_write_fn(p, &huge, Append, nullptr);
        // As RGBA8 this picture would need 20000 * 20000 * 4 bytes, 1.6 billion, though the file
        // is only a few dozen bytes long.
        png_set_IHDR(p, info, 20000, 20000, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Writes the header and stops; the structs are then destroyed without any picture data or
        // end chunk.
        png_write_info(p, info);
        png_destroy_write_struct(&p, &info);
    }
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    // The prefix tells which decoder refused the file, so a known signature must lead there even
    // when nothing follows it. For a JPEG cut in its picture data libjpeg only warns and fills in
    // the rest, so the decoder has to turn that into an error itself.
    const Case cases[] = {
        {"empty", "", "not a PNG, JPEG or WebP"},
        {"text", "not an image at all", "not a PNG, JPEG or WebP"},
        {"GIF", "GIF89a\x01\x00\x01\x00", "not a PNG, JPEG or WebP"},
        {"PNG signature only", png.substr(0, 8), "PNG: "},
        {"truncated PNG", png.substr(0, png.size() / 2), "PNG: "},
        {"PNG with a damaged header", badCrc, "PNG: "},
        {"PNG larger than a texture", huge, "PNG: "},
        {"JPEG cut in its headers", jpeg.substr(0, jpeg.size() / 2), "JPEG: the file is truncated"},
        {"JPEG cut in its picture data", jpeg.substr(0, jpeg.size() - 10), "JPEG: the file is truncated"},
        {"JPEG signature only", jpeg.substr(0, 3), "JPEG: "},
        {"truncated WebP", webp.substr(0, webp.size() - 8), "WebP: "},
    };
    for (const Case& c : cases) {
        auto tex = Texture::Decode(c.bytes);
        ASSERT_FALSE(tex.ok()) << c.what;
        // Both parts are checked: the common beginning and the reason for this case.
        EXPECT_NE(tex.error().find("image decode failed: "), std::string::npos)
            << c.what << ": " << tex.error();
        EXPECT_NE(tex.error().find(c.says), std::string::npos) << c.what << ": " << tex.error();
    }
}

TEST(TextureDecodeTest, SavedPngReadsBackExactly) {
    Texture pic(3, 2);
    uint8_t* px = pic.MutablePixels();
    // The last of the 24 bytes is 23 * 11 = 253, so nothing wraps and all values differ. Alpha
    // varies too, so multiplying colours by alpha on the way would be noticed.
    for (int i = 0; i < 3 * 2 * 4; ++i) px[i] = static_cast<uint8_t>(i * 11);
    const auto path = std::filesystem::temp_directory_path() / "qel_texture_decode_roundtrip.png";
    ASSERT_TRUE(pic.SavePng(path).ok());
    auto back = Texture::Load(path);
    // Removed before the checks, so the file also goes when loading failed.
    std::filesystem::remove(path);
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_EQ(back.value()->Width(), 3);
    // 3 * 2 * 4 = 24 bytes. The explicit length is needed because the first byte is 0, which would
    // end a C string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.value()->Pixels()), 24),
              std::string(reinterpret_cast<const char*>(pic.Pixels()), 24));
}

}  // namespace
