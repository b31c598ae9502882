// Text layout: rich-text tags, HarfBuzz shaping per style run, line breaking
// (CJK anywhere, Latin at spaces, no closing punctuation at a line start),
// alignment, truncation, and one quad per UTF-16 unit.
//
// Sections: tags | unit table and shaping | line breaking | placement and quads.
#include "engine/gfx/text/TextLayout.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Utf16.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/text/Font.h"
#include "engine/gfx/text/FontImpl.h"
#include "engine/gfx/text/GlyphAtlas.h"
#include "engine/scene/UIRoot.h"

namespace Eng {

namespace {

// ---- tags -------------------------------------------------------------------------

constexpr float MAX_TAG_SIZE = 400;  // largest <size=N> honoured, UI units

enum class TagKind { None, BoldOpen, BoldClose, ColorOpen, ColorClose, SizeOpen, SizeClose };

// Callers test `kind` first: None means the '<' is ordinary text, whatever the other fields hold.
struct TagMatch {
    TagKind kind = TagKind::None;  // what the tag does
    int length = 0;                // units from '<' to '>' included
    Color color;                   // for ColorOpen
    float size = 0;                // for SizeOpen
};

// Only `a` is lowered, so `b` must be given in lower case.
bool EqualsAscii(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(b[i])) return false;
    }
    return true;
}

// One non-ASCII unit empties the whole result, which makes MatchTag reject a size value.
std::string Narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        if (c > 127) return {};
        out.push_back(static_cast<char>(c));
    }
    return out;
}

TagMatch MatchTag(std::u16string_view s, size_t at) {
    TagMatch m;
    if (at >= s.size() || s[at] != u'<') return m;
    size_t close = at + 1;
    // The search for '>' stops at another '<', at a newline or 64 units on, so a stray '<' stays
    // cheap and literal. In "<<b>" the first '<' is text and the second opens the tag.
    while (close < s.size() && close - at < 64 && s[close] != u'>' && s[close] != u'<' && s[close] != u'\n')
        ++close;
    if (close >= s.size() || s[close] != u'>') return m;
    const std::u16string_view body = s.substr(at + 1, close - at - 1);
    m.length = static_cast<int>(close - at + 1);
    if (EqualsAscii(body, "b")) {
        m.kind = TagKind::BoldOpen;
    } else if (EqualsAscii(body, "/b")) {
        m.kind = TagKind::BoldClose;
    } else if (EqualsAscii(body, "/color")) {
        m.kind = TagKind::ColorClose;
    } else if (EqualsAscii(body, "/size")) {
        m.kind = TagKind::SizeClose;
    } else if (body.size() > 6 && EqualsAscii(body.substr(0, 6), "color=")) {
        std::string value = Narrow(body.substr(6));
        // Strips one pair of matching quotes, so "red" in single or double quotes parses like the
        // bare word.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        auto c = Color::Parse(value);
        if (!c.ok()) return TagMatch{};
        m.kind = TagKind::ColorOpen;
        m.color = c.value();
    } else if (body.size() > 5 && EqualsAscii(body.substr(0, 5), "size=")) {
        const std::string value = Narrow(body.substr(5));
        if (value.empty()) return TagMatch{};
        char* end = nullptr;
        const float size = std::strtof(value.c_str(), &end);
        // The number must fill the whole value, so "12px" is no tag. Writing the test as !(size >
        // 0) also rejects NaN.
        if (end != value.c_str() + value.size() || !(size > 0)) return TagMatch{};
        m.kind = TagKind::SizeOpen;
        // Sizes come from content: keep them to what a screen can show.
        m.size = std::min(size, MAX_TAG_SIZE);
    } else {
        // An unknown tag is returned as kind None and so appears as plain text.
        return TagMatch{};
    }
    return m;
}

// ---- unit table -----------------------------------------------------------------

struct Unit {
    char32_t cp = 0;        // code point starting here (0 for a trailing surrogate)
    bool tag = false;       // part of a rich-text tag
    bool trail = false;     // second unit of a surrogate pair
    bool hasGlyph = false;  // shaping gave this unit a glyph to draw
    float size = 0;         // font size in UI units
    bool bold = false;      // synthetic bold
    Color color;            // vertex colour
    unsigned glyph = 0;     // glyph index
    float advance = 0;      // pen advance, UI units
    float xOffset = 0;      // shaping offsets, UI units
    float yOffset = 0;
};

bool IsNewline(char32_t c) {
    return c == U'\n';
}
// Blanks move the pen but get no glyph, and at the end of a line they don't count towards its
// width.
bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000 || c == U'\r' || c == 0xA0;
}

// The first range also takes in kana and CJK punctuation. The later ones add Hangul syllables,
// compatibility and full-width forms, and everything from U+20000 up.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

// Characters that may not begin a line / end a line.
bool NoLineStart(char32_t c) {
    static const std::u32string set = U"，。、．,.!！?？;；:：)）]］}｝」』】〕〉》”’…—～·%";
    return set.find(c) != std::u32string::npos;
}
bool NoLineEnd(char32_t c) {
    static const std::u32string set = U"（([［{｛「『【〔〈《“‘";
    return set.find(c) != std::u32string::npos;
}

// Both members share one index, which HarfBuzz clusters, line spans, carets and quads use as well.
struct Prepared {
    std::u16string text;      // the source in UTF-16
    std::vector<Unit> units;  // one per UTF-16 unit
};

// Walks the text once and gives each unit the style in force there. Colours and sizes are stacks
// whose bottom entry is the base setting. Surplus closing tags never pop it, so back() is valid
// throughout.
void BuildUnits(Prepared& p, const TextSettings& settings) {
    const std::u16string& s = p.text;
    const size_t n = s.size();
    p.units.assign(n, Unit{});
    std::vector<Color> colors{settings.color};
    std::vector<float> sizes{settings.fontSize};
    int boldDepth = settings.fontStyle == FontStyle::Bold ? 1 : 0;
    const int baseBold = boldDepth;
    auto style = [&](Unit& u) {
        u.size = sizes.back();
        u.bold = boldDepth > 0;
        u.color = colors.back();
    };
    for (size_t i = 0; i < n;) {
        if (settings.richText && s[i] == u'<') {
            const TagMatch m = MatchTag(s, i);
            if (m.kind != TagKind::None) {
                // Tag units stay in the table so that indices still match the source text. Shape
                // skips them, which leaves them with no glyph and zero advance.
                for (int k = 0; k < m.length; ++k) {
                    style(p.units[i + k]);
                    p.units[i + k].tag = true;
                    p.units[i + k].cp = s[i + k];
                }
                switch (m.kind) {
                    case TagKind::BoldOpen:
                        ++boldDepth;
                        break;
                    case TagKind::BoldClose:
                        // The floor is the base style, so a stray closing tag cannot turn off bold
                        // that came from the settings.
                        boldDepth = std::max(baseBold, boldDepth - 1);
                        break;
                    case TagKind::ColorOpen:
                        // The tag's alpha is multiplied by the base alpha, so fading the whole
                        // text fades coloured parts too: 0.5 in the tag and 0.5 in the settings
                        // give 0.25.
                        colors.push_back(m.color.WithAlpha(m.color.a * settings.color.a));
                        break;
                    case TagKind::ColorClose:
                        if (colors.size() > 1) colors.pop_back();
                        break;
                    case TagKind::SizeOpen:
                        sizes.push_back(m.size);
                        break;
                    case TagKind::SizeClose:
                        if (sizes.size() > 1) sizes.pop_back();
                        break;
                    case TagKind::None:
                        break;
                }
                i += m.length;
                continue;
            }
        }
        Unit& u = p.units[i];
        style(u);
        const char16_t c = s[i];
        // A valid pair becomes one code point on its first unit: D840 DC00 gives 0x10000 + (0x40
        // << 10) + 0 = 0x20000. A lone surrogate takes the other branch and keeps its own value.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            u.cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            style(p.units[i + 1]);
            p.units[i + 1].trail = true;
            i += 2;
        } else {
            u.cp = c;
            i += 1;
        }
    }
}

// Fills in glyphs, advances and offsets, run by run. It needs the sizes and flags from BuildUnits,
// and BreakLines needs its advances.
void Shape(Prepared& p, const Font& font) {
    static thread_local hb_buffer_t* buffer = hb_buffer_create();
    hb_font_t* hb = font.Internals().hb;
    std::vector<Unit>& u = p.units;
    const int n = static_cast<int>(u.size());
    int i = 0;
    while (i < n) {
        if (u[i].tag || IsNewline(u[i].cp) || u[i].cp == U'\r') {
            ++i;
            continue;
        }
        int end = i + 1;
        // Style changes only at tags, and a tag ends the run, so one size and weight hold for all
        // of it. A colour tag therefore splits shaping as well.
        while (end < n && !u[end].tag && !IsNewline(u[end].cp) && u[end].cp != U'\r' &&
               u[end].size == u[i].size && u[end].bold == u[i].bold)
            ++end;
        const float size = u[i].size;
        hb_buffer_clear_contents(buffer);
        // The whole text is passed with the run as a range inside it. HarfBuzz then sees the
        // neighbouring characters as context, and the cluster values come back as indices into
        // `units`.
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(p.text.data()), n, i, end - i);
        hb_buffer_guess_segment_properties(buffer);
        // Set after the guess to override its direction, because pens and carets here only run
        // left to right.
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        // HarfBuzz works in whole numbers, so positions are scaled to 1/64 UI unit. Size 20 gives
        // scale 1280, and an advance of 640 reads back as 10.
        const int scale = static_cast<int>(std::lround(size * 64));
        hb_font_set_scale(hb, scale, scale);
        hb_shape(hb, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        // Matches the atlas, which emboldens outlines by 1/24 of the pixel size; at size 24 a bold
        // glyph advances one unit more.
        const float boldExtra = u[i].bold ? size / 24.0f : 0.0f;
        for (unsigned g = 0; g < count; ++g) {
            const int c = static_cast<int>(info[g].cluster);
            if (c < i || c >= end) continue;
            Unit& unit = u[c];
            unit.advance += pos[g].x_advance / 64.0f;
            // Several glyphs can share a cluster. All of them add their advance, and once one is
            // marked drawable the later ones leave glyph and offsets alone. Units merged into an
            // earlier cluster keep zero advance.
            if (!unit.hasGlyph) {
                // Index 0 is the font's missing glyph: nothing is drawn, but its advance still
                // leaves a gap.
                unit.hasGlyph = info[g].codepoint != 0 && !IsBlank(unit.cp);
                unit.glyph = info[g].codepoint;
                unit.xOffset = pos[g].x_offset / 64.0f;
                unit.yOffset = pos[g].y_offset / 64.0f;
                unit.advance += boldExtra;
            }
        }
        // Tabs get a fixed width in place of the shaped one: 24 units at size 20.
        for (int k = i; k < end; ++k)
            if (u[k].cp == U'\t') u[k].advance = size * 1.2f;
        i = end;
    }
}

// ---- line breaking -----------------------------------------------------------------

struct LineSpan {
    int start = 0;    // first unit
    int end = 0;      // one past the last unit
    float width = 0;  // up to the end of the last non-blank unit
};

// Greedy breaking into spans that follow each other without gaps and cover every unit. A newline
// belongs to the line it ends. There is always at least one span, even for empty text.
std::vector<LineSpan> BreakLines(const std::vector<Unit>& u, bool wrap, float maxWidth) {
    std::vector<LineSpan> lines;
    const int n = static_cast<int>(u.size());
    int lineStart = 0;
    float x = 0;
    int lastBreak = -1;        // a unit the line may be broken before
    int tagRunStart = -1;      // first unit of the tags right before the current unit
    char32_t prevVisible = 0;  // last non-tag code point on the line
    bool lineHasInk = false;   // a non-blank character is on the line
    // Returns the full advance and the advance up to the last visible character. For "ab " with
    // advances 10, 10 and 5 that is 25 and 20; lines store the second, so trailing spaces do not
    // shift alignment.
    auto measure = [&](int from, int to) {
        float w = 0, ink = 0;
        for (int k = from; k < to; ++k) {
            w += u[k].advance;
            if (!u[k].tag && !u[k].trail && !IsBlank(u[k].cp) && !IsNewline(u[k].cp)) ink = w;
        }
        return std::pair{w, ink};
    };
    auto endLine = [&](int end) {
        lines.push_back(LineSpan{lineStart, end, measure(lineStart, end).second});
        lineStart = end;
        lastBreak = -1;
        prevVisible = 0;
        lineHasInk = false;
        x = 0;
    };
    for (int i = 0; i < n; ++i) {
        const Unit& cur = u[i];
        if (cur.tag) {
            if (tagRunStart < 0) tagRunStart = i;
            continue;
        }
        // Tags directly before a character move to the new line with it, so a break falls before
        // them and not between tag and character.
        const int before = tagRunStart >= 0 ? tagRunStart : i;
        tagRunStart = -1;
        if (cur.trail) continue;
        if (IsNewline(cur.cp)) {
            endLine(i + 1);
            continue;
        }
        const bool blank = IsBlank(cur.cp);
        if (!blank && before > lineStart && prevVisible != 0) {
            const bool afterSpace = IsBlank(prevVisible);
            // CJK text may break between any two characters unless punctuation forbids it. A break
            // after a space does not consult the punctuation sets.
            const bool cjk =
                (IsCjk(prevVisible) || IsCjk(cur.cp)) && !NoLineStart(cur.cp) && !NoLineEnd(prevVisible);
            // Later candidates overwrite earlier ones, so the line is filled as far as it goes.
            if (afterSpace || cjk) lastBreak = before;
        }
        // Blanks never cause a wrap and may hang past the edge. Requiring ink keeps a character
        // wider than the line from producing empty lines. The 0.01 absorbs rounding when text
        // exactly fits.
        if (wrap && !blank && lineHasInk && x + cur.advance > maxWidth + 0.01f) {
            int at = lastBreak > lineStart ? lastBreak : before;
            // Clears the break candidate too. That loses nothing, since the candidate was the
            // latest one and the units that move down contain no other.
            endLine(at);
            // Re-measure what moved to the new line, up to this unit.
            for (int k = at; k < i; ++k) {
                if (u[k].tag || u[k].trail) continue;
                x += u[k].advance;
                prevVisible = u[k].cp;
                if (!IsBlank(u[k].cp)) lineHasInk = true;
            }
            // What moved is itself too long for a line: this unit starts the next one.
            if (lineHasInk && x + cur.advance > maxWidth + 0.01f) endLine(before);
        }
        x += cur.advance;
        prevVisible = cur.cp;
        if (!blank) lineHasInk = true;
    }
    // Adds the unfinished last line. Text that ends in a newline has none left, so "a\n" yields
    // one line, while empty text still gets one empty span.
    if (lineStart < n || lines.empty()) lines.push_back(LineSpan{lineStart, n, measure(lineStart, n).second});
    return lines;
}

// ---- placement and quads ------------------------------------------------------------

struct LayoutJob {
    const TextSettings* settings;  // font, size, colour, alignment...
    Rect rect;                     // the text's rect in local space
    bool wrap;                     // break lines at the rect's width
    bool truncate;                 // hide lines below the rect
    MeshData* mesh;                // null: metrics only
};

// Runs all stages in order: units, shaping, breaking, line metrics, visible lines, glyph fetch,
// then carets and quads. Without a mesh the glyph fetch and quads are skipped, so measuring does
// not fill the atlas.
TextLayoutResult Run(std::string_view text, const LayoutJob& job) {
    TextLayoutResult result;
    Prepared p;
    p.text = ToUtf16(text);
    const int n = static_cast<int>(p.text.size());
    result.unitCount = n;
    const TextSettings& settings = *job.settings;
    std::shared_ptr<Font> font = settings.font ? settings.font : Font::Default();

    BuildUnits(p, settings);
    // Without a font the advances stay zero, so the text has height but no width and every quad
    // has zero area.
    if (font) Shape(p, *font);
    const std::vector<Unit>& u = p.units;
    const std::vector<LineSpan> spans = BreakLines(u, job.wrap && job.rect.width > 0, job.rect.width);

    // Line heights: the largest size on the line decides.
    struct LineMetrics {
        float height;  // line height with spacing
        float ascent;  // line top to baseline
    };
    std::vector<LineMetrics> metrics;
    float total = 0;
    for (const LineSpan& span : spans) {
        float size = 0;
        for (int k = span.start; k < span.end; ++k)
            if (!u[k].tag) size = std::max(size, u[k].size);
        // A line of tags alone takes the size at its first unit, and empty text takes the base
        // size. Newline units count in the loop above, so blank lines keep their height.
        if (size <= 0) size = span.start < n ? u[span.start].size : settings.fontSize;
        const float lineHeight = font ? font->LineHeight(size) : size;
        const float height = lineHeight * settings.lineSpacing;
        // The ascent grows with the spacing, so extra space is shared above and below the
        // baseline. Line height 24, ascender 20 and spacing 1.5 give height 36 and ascent 30.
        const float ascent = font ? font->Ascender(size) * (lineHeight > 0 ? height / lineHeight : 1) : size;
        metrics.push_back({height, ascent});
        total += height;
        // Width and height cover all lines, including those truncation hides.
        result.width = std::max(result.width, span.width);
    }
    result.height = total;

    int visibleLines = static_cast<int>(spans.size());
    if (job.truncate) {
        float used = 0;
        visibleLines = 0;
        for (const LineMetrics& m : metrics) {
            // Only whole lines are kept, with half a unit of tolerance. Two lines of 24 fit in a
            // height of 47.6 but not in 47, and a first line that is too tall leaves none visible.
            if (used + m.height > job.rect.height + 0.5f) break;
            used += m.height;
            ++visibleLines;
        }
    }
    float visibleHeight = 0;
    for (int l = 0; l < visibleLines; ++l) visibleHeight += metrics[l].height;

    const int anchor = static_cast<int>(settings.alignment);
    // Relies on the alignment values running row by row, three to a row: 5 gives column 2 (right)
    // and row 1 (middle).
    const int column = anchor % 3, row = anchor / 3;
    const Rect& r = job.rect;
    // Y points up, so lines are laid from `top` downwards. In a rect from 0 to 100, 40 units of
    // visible text centred start at 50 + 20 = 70.
    float top = row == 0   ? r.yMax()
                : row == 1 ? r.y + r.height * 0.5f + visibleHeight * 0.5f
                           : r.yMin() + visibleHeight;

    // Glyphs are rasterised at screen pixels (crisp in any window size) and drawn
    // at UI size.
    float rasterScale = settings.rasterScale;
    // The negated test also catches NaN. Zero or less means following the current UI root's scale.
    if (!(rasterScale > 0)) rasterScale = UIRoot::Current() ? UIRoot::Current()->ScaleFactor() : 1.0f;
    rasterScale = std::clamp(rasterScale, 0.25f, 4.0f);

    // Glyph fetch first, so every texture coordinate below uses the atlas's final size.
    GlyphAtlas& atlas = GlyphAtlas::Shared();
    std::vector<GlyphAtlas::Glyph> glyphs;
    std::vector<char> drawn;
    if (job.mesh && font) {
        // If the atlas was cleared during the pass, glyphs fetched earlier point at texels that
        // are no longer theirs. A second pass fetches them all again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int clears = atlas.ClearCount();
            glyphs.assign(n, GlyphAtlas::Glyph{});
            drawn.assign(n, 0);
            for (int l = 0; l < visibleLines; ++l)
                for (int k = spans[l].start; k < spans[l].end; ++k) {
                    if (!u[k].hasGlyph) continue;
                    const int px = std::max(1, static_cast<int>(std::lround(u[k].size * rasterScale)));
                    if (const GlyphAtlas::Glyph* g = atlas.Get(*font, u[k].glyph, px, u[k].bold)) {
                        // Copied, because a clear during a later Get would leave a stored pointer
                        // dangling.
                        glyphs[k] = *g;
                        drawn[k] = g->width > 0 && g->height > 0;
                    }
                }
            if (atlas.ClearCount() == clears) break;
        }
    }
    const float atlasW = static_cast<float>(atlas.GetTexture()->Width());
    const float atlasH = static_cast<float>(atlas.GetTexture()->Height());

    // One caret before each unit plus one after the last, so empty text still has a caret.
    result.carets.resize(static_cast<size_t>(n) + 1);
    if (job.mesh) job.mesh->Reserve(job.mesh->QuadCount() + n);
    float lineTop = top;
    // Hidden lines are walked too, so their units also receive carets and quads.
    for (size_t l = 0; l < spans.size(); ++l) {
        const LineSpan& span = spans[l];
        const float baseline = lineTop - metrics[l].ascent;
        const float x0 = column == 0   ? r.xMin()
                         : column == 1 ? r.x + (r.width - span.width) * 0.5f
                                       : r.xMax() - span.width;
        const bool visible = static_cast<int>(l) < visibleLines;
        result.lines.push_back(
            TextLine{span.start, span.end - span.start, span.width, metrics[l].height, baseline, visible});
        float pen = x0;
        for (int k = span.start; k < span.end; ++k) {
            result.carets[k] = Vec2{pen, baseline};
            if (job.mesh) {
                const Unit& unit = u[k];
                if (visible && !drawn.empty() && drawn[k]) {
                    const GlyphAtlas::Glyph& g = glyphs[k];
                    // Must round exactly as the fetch above did, or the scale would not fit the
                    // cached bitmap.
                    const float px = static_cast<float>(std::max(1L, std::lround(unit.size * rasterScale)));
                    // UI units per raster pixel: size 20 drawn from a 30 pixel glyph gives 2/3, so
                    // a bitmap 27 pixels wide covers 18 units.
                    const float s = unit.size / px;
                    const float left = pen + unit.xOffset + g.bearingX * s;
                    const float gTop = baseline + unit.yOffset + g.bearingY * s;
                    const float right = left + g.width * s, bottom = gTop - g.height * s;
                    const float u0 = g.x / atlasW, u1 = (g.x + g.width) / atlasW;
                    // Atlas rows count from the top while v counts from the bottom, so row 0 maps
                    // to v = 1.
                    const float vTop = 1.0f - g.y / atlasH, vBottom = 1.0f - (g.y + g.height) / atlasH;
                    job.mesh->AddQuad(UIVertex{Vec3{left, gTop, 0}, Vec2{u0, vTop}, unit.color},
                                      UIVertex{Vec3{right, gTop, 0}, Vec2{u1, vTop}, unit.color},
                                      UIVertex{Vec3{right, bottom, 0}, Vec2{u1, vBottom}, unit.color},
                                      UIVertex{Vec3{left, bottom, 0}, Vec2{u0, vBottom}, unit.color});
                } else {
                    // Tags, blanks, hidden lines and missing glyphs get a collapsed quad, which
                    // keeps exactly one quad per UTF-16 unit and lets a unit's index locate its
                    // quad.
                    const UIVertex v{Vec3{pen, baseline, 0}, Vec2{0, 0}, unit.color};
                    job.mesh->AddQuad(v, v, v, v);
                }
            }
            pen += u[k].advance;
        }
        // The next line overwrites this entry with its own start, so only the caret after the last
        // line survives.
        result.carets[span.end] = Vec2{pen, baseline};
        lineTop -= metrics[l].height;
    }
    return result;
}

}  // namespace

TextLayoutResult TextLayout::Layout(std::string_view text, const TextSettings& settings, const Rect& rect,
                                    MeshData& mesh) {
    LayoutJob job{&settings, rect, settings.horizontalOverflow == HorizontalWrapMode::Wrap,
                  settings.verticalOverflow == VerticalWrapMode::Truncate, &mesh};
    return Run(text, job);
}

// Newlines still split the text, so this is the width of the widest line.
float TextLayout::PreferredWidth(std::string_view text, const TextSettings& settings) {
    LayoutJob job{&settings, Rect{}, false, false, nullptr};
    return Run(text, job).width;
}

// A width of zero or less turns wrapping off. The rect's height of 0 does no harm, because
// truncation is off.
float TextLayout::PreferredHeight(std::string_view text, const TextSettings& settings, float width) {
    LayoutJob job{&settings, Rect{0, 0, std::max(width, 0.0f), 0}, width > 0, false, nullptr};
    return Run(text, job).height;
}

// Uses the same matcher as the layout, so both agree on what is a tag as long as rich text is on.
std::vector<RichTextTag> TextLayout::FindTags(std::u16string_view text) {
    std::vector<RichTextTag> tags;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'<') continue;
        const TagMatch m = MatchTag(text, i);
        if (m.kind == TagKind::None) continue;
        tags.push_back(RichTextTag{static_cast<int>(i), m.length});
        // One less than the tag's length, as the loop's own increment adds the last step.
        i += m.length - 1;
    }
    return tags;
}

// The atlas resizes this texture in place when it grows, so the returned object stays the current
// one.
std::shared_ptr<Texture> TextLayout::AtlasTexture() {
    return GlyphAtlas::Shared().GetTexture();
}

}  // namespace Eng
