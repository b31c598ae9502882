// Eng::Font: one font face (FreeType) with its HarfBuzz shaping font. Faces are
// loaded from a file or from memory (a font packed in the assets); Default() finds
// a CJK font on the system. Metrics are for a size given in UI units.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Eng {

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    static Result<std::shared_ptr<Font>> Load(const std::filesystem::path& path, int faceIndex = 0);
    static Result<std::shared_ptr<Font>> FromMemory(std::string bytes, int faceIndex = 0);
    // The game's font: Noto Sans CJK SC (face 2 of NotoSansCJK-Regular.ttc), else
    // WenQuanYi Micro Hei, else a font registered with SetDefault. Null (with a log
    // line) when none is found; texts then lay out as zero-area quads.
    static std::shared_ptr<Font> Default();
    // Replaces the default font (a font found in the packed assets).
    static void SetDefault(std::shared_ptr<Font> font);

    const std::string& Name() const { return mName; }
    // Distance between baselines at `size`, before line spacing.
    float LineHeight(float size) const;
    // Height above and depth below the baseline (positive) at `size`.
    float Ascender(float size) const;
    float Descender(float size) const;
    // Glyph index of a code point (0 = missing).
    unsigned GlyphIndex(char32_t codePoint) const;
    // Process-unique id, part of the glyph cache key.
    uint64_t Id() const { return mId; }

    // --- for the text layout and the glyph atlas ---------------------------------
    struct Impl;
    Impl& Internals() const { return *mImpl; }
    // Made by Load/FromMemory (Impl is private to the graphics layer).
    Font(std::unique_ptr<Impl> impl, std::string name);

private:
    std::unique_ptr<Impl> mImpl;  // FreeType face, HarfBuzz font, font bytes
    std::string mName;            // family and style, for logs
    uint64_t mId;                 // process-unique
};

}  // namespace Eng
