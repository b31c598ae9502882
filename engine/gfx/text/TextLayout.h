// Eng::TextLayout: lays a text out into quads, one per UTF-16 unit of the source
// string in string order (four vertices each, corners top-left, top-right,
// bottom-right, bottom-left). Rich-text tags, blanks, line breaks, truncated lines
// and characters the font lacks get zero-area quads at their caret position, so
// quad i is always character i (the typewriter fades quads by character index).
// Shaping is HarfBuzz, glyphs come from the shared glyph atlas. No GL here.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/3d/MeshData.h"
#include "engine/scene/Rect.h"

namespace Eng {

class Font;
class Texture;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };    // wrap at the rect's width or run past it
enum class VerticalWrapMode { Truncate, Overflow };  // drop lines below the rect or keep them
enum class FontStyle { Normal, Bold };

struct TextSettings {
    std::shared_ptr<Font> font;                    // null: Font::Default()
    float fontSize = 36;                           // UI units
    FontStyle fontStyle = FontStyle::Normal;       // whole-text style; <b> adds bold to a span
    Color color{1, 1, 1, 1};                       // colour outside <color> tags
    bool richText = true;                          // parse <color>, <size>, <b> tags
    TextAnchor alignment = TextAnchor::UpperLeft;  // where lines sit in the rect
    float lineSpacing = 1.0f;                      // multiple of the font's line height
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float rasterScale = 0;  // glyph texels per UI unit; 0: the UI root's screen scale
};

// One laid-out line.
struct TextLine {
    int startUnit = 0;    // first UTF-16 unit of the line
    int unitCount = 0;    // units on the line, the line break included
    float width = 0;      // drawn width (trailing blanks excluded)
    float height = 0;     // line height (largest size on the line x spacing)
    float baseline = 0;   // y of the baseline in the rect's space
    bool visible = true;  // false when truncated away
};

struct TextLayoutResult {
    std::vector<TextLine> lines;  // in order
    // Caret position (x, baseline y) before each unit, plus one after the last.
    std::vector<Vec2> carets;
    int unitCount = 0;  // UTF-16 length of the source, tags included
    float width = 0;    // widest line
    float height = 0;   // sum of line heights
};

// A rich-text tag found in a text.
struct RichTextTag {
    int start = 0;   // UTF-16 index of '<'
    int length = 0;  // UTF-16 units up to and including '>'
};

class TextLayout {
public:
    // Appends 4 vertices per UTF-16 unit of `text` to `mesh`, placed in `rect`
    // (local rect space, y up).
    static TextLayoutResult Layout(std::string_view text, const TextSettings& settings, const Rect& rect,
                                   MeshData& mesh);
    // Width of the widest line with no wrapping (what a content-size fitter wants).
    static float PreferredWidth(std::string_view text, const TextSettings& settings);
    // Height of the text wrapped at `width` (no wrapping when width <= 0).
    static float PreferredHeight(std::string_view text, const TextSettings& settings, float width);
    // The tags rich text recognises in `text` (<color=#RRGGBB[AA]>, <size=N>, <b>
    // and their closing tags), in order.
    static std::vector<RichTextTag> FindTags(std::u16string_view text);
    // The texture every text mesh samples (the shared glyph atlas).
    static std::shared_ptr<Texture> AtlasTexture();
};

}  // namespace Eng
