// Text layout without GL: one quad per UTF-16 unit, tags, wrapping, alignment,
// truncation and preferred sizes, with the system CJK font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Utf16.h"
#include "engine/gfx/text/Font.h"
#include "engine/gfx/text/TextLayout.h"

using namespace Eng;

namespace {

// Holds the settings and the mesh that the tests lay text out with. Quad i belongs to UTF-16 unit
// i of the text, so tests find a character by its index, and they clear the mesh before laying out
// another text.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a font there are no glyphs to measure, so the tests are skipped and do not fail.
        if (!Font::Default()) GTEST_SKIP() << "no CJK font installed";
        settings.fontSize = 36;
    }
    // Quads (as [xMin, yMin, xMax, yMax]) of one laid-out text.
    struct Box {
        float x0, y0, x1, y1;
        // A quad without area draws nothing, and being flat in one direction is enough. The small
        // limit absorbs float rounding.
        bool Empty() const { return x1 - x0 < 1e-4f || y1 - y0 < 1e-4f; }
    };
    std::vector<Box> Boxes(const MeshData& mesh) {
        std::vector<Box> out;
        for (int q = 0; q < mesh.QuadCount(); ++q) {
            const auto& v = mesh.vertices;
            // Starts inside out, so the first vertex replaces all four values.
            Box b{1e9f, 1e9f, -1e9f, -1e9f};
            for (int k = 0; k < 4; ++k) {
                // Each quad owns four vertices in a row: quad 2 reads vertices 8 to 11. Taking
                // minima and maxima makes the result independent of the order of the corners.
                const Vec3 p = v[q * 4 + k].pos;
                b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
                b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
            }
            out.push_back(b);
        }
        return out;
    }
    TextSettings settings;
    MeshData mesh;
};

TEST_F(TextLayoutTest, OneQuadPerUtf16UnitWithTagsBlanksAndBreaksEmpty) {
    struct Case {
        const char* text;
        // In "<color=#FF0000>红</color>" the opening tag is units 0 to 14, the character is unit 15
        // and the closing tag is units 16 to 23, so 15 is the one index left out of the list.
        std::vector<int> emptyUnits;  // units whose quads must have no area
    };
    const Case cases[] = {
        {"abc", {}},
        {"你好世界", {}},
        {"a b", {1}},
        {"a\nb", {1}},
        {"<color=#FF0000>红</color>",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23}},
        {"<size=45><b>大</b></size>",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
        {"<color=#FFD80080>x", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"😀x", {0, 1}},  // two units, and the font has no emoji: both empty
        {"", {}},
    };
    for (const Case& c : cases) {
        mesh.Clear();
        const auto result = TextLayout::Layout(c.text, settings, Rect{0, -200, 1000, 200}, mesh);
        // Units are not bytes: "你好世界" has 12 bytes of UTF-8 but 4 units, and an emoji outside the
        // basic plane counts as 2.
        const int units = Utf16Length(c.text);
        // This has to stop the test on a mismatch, because the loop below indexes the boxes by
        // unit.
        ASSERT_EQ(mesh.QuadCount(), units) << c.text;
        EXPECT_EQ(result.unitCount, units) << c.text;
        // One caret position before each unit and one behind the last, so an empty text still has
        // one.
        EXPECT_EQ(result.carets.size(), static_cast<size_t>(units) + 1) << c.text;
        const auto boxes = Boxes(mesh);
        for (int i = 0; i < units; ++i) {
            const bool shouldBeEmpty = std::count(c.emptyUnits.begin(), c.emptyUnits.end(), i) > 0;
            EXPECT_EQ(boxes[i].Empty(), shouldBeEmpty) << c.text << " unit " << i;
        }
    }
}

TEST_F(TextLayoutTest, UnknownTagsAndTagsWithRichTextOffAreShownAsText) {
    settings.richText = false;
    TextLayout::Layout("<b>x</b>", settings, Rect{0, -100, 1000, 100}, mesh);
    const auto plain = Boxes(mesh);
    // With rich text off, the tag characters are ordinary letters: 3 + 1 + 4 units.
    ASSERT_EQ(plain.size(), 8u);
    EXPECT_FALSE(plain[0].Empty());  // '<' is drawn
    settings.richText = true;
    mesh.Clear();
    // Rich text is on here, but <i> is not a tag the layout knows, so its first character is
    // drawn.
    TextLayout::Layout("<i>x", settings, Rect{0, -100, 1000, 100}, mesh);
    EXPECT_FALSE(Boxes(mesh)[0].Empty());
}

TEST_F(TextLayoutTest, ColorTagsColourTheirSpanAndCloseBackToTheBaseColour) {
    settings.color = Color{1, 1, 1, 1};
    TextLayout::Layout("a<color=#00FF00>b</color>c", settings, Rect{0, -100, 1000, 100}, mesh);
    // Reads the first of the unit's four vertices.
    auto colorOf = [&](int unit) { return mesh.vertices[unit * 4].color; };
    EXPECT_EQ(colorOf(0), (Color{1, 1, 1, 1}));
    // The opening tag is units 1 to 15, so "b" is unit 16. The closing tag is units 17 to 24,
    // which puts "c" at 25.
    EXPECT_EQ(colorOf(16), (Color{0, 1, 0, 1}));
    EXPECT_EQ(colorOf(25), (Color{1, 1, 1, 1}));
}

TEST_F(TextLayoutTest, SizeTagMakesGlyphsBigger) {
    TextLayout::Layout("大<size=72>大</size>", settings, Rect{0, -200, 1000, 200}, mesh);
    const auto boxes = Boxes(mesh);
    const float small = boxes[0].y1 - boxes[0].y0;
    // The tag takes units 1 to 9, so the second character is unit 10.
    const float big = boxes[10].y1 - boxes[10].y0;
    // 72 is twice the base size of 36. Asking for 1.7 times leaves room for glyph edges rounded to
    // whole pixels.
    EXPECT_GT(big, small * 1.7f);
}

TEST_F(TextLayoutTest, CjkWrapsAnywhereLatinAtSpaces) {
    const float cjkWidth = TextLayout::PreferredWidth("一", settings);
    // Room for four and a half characters: four fit on a line, so ten split into 4, 4 and 2. The
    // half keeps rounding from deciding whether the fourth still fits.
    auto cjk =
        TextLayout::Layout("一二三四五六七八九十", settings, Rect{0, -500, cjkWidth * 4.5f, 1000}, mesh);
    ASSERT_EQ(cjk.lines.size(), 3u);
    EXPECT_EQ(cjk.lines[0].unitCount, 4);
    EXPECT_EQ(cjk.lines[1].unitCount, 4);
    EXPECT_EQ(cjk.lines[2].unitCount, 2);

    const float fits = TextLayout::PreferredWidth("hello world", settings);
    mesh.Clear();
    // The rect is only 2 wider than "hello world", so the blank after it does not fit, yet it
    // stays on line one: 5 + 1 + 5 + 1 units make 12.
    auto latin = TextLayout::Layout("hello world again", settings, Rect{0, -500, fits + 2, 1000}, mesh);
    ASSERT_EQ(latin.lines.size(), 2u);
    EXPECT_EQ(latin.lines[0].unitCount, 12);  // "hello world " keeps its trailing blank
    EXPECT_EQ(latin.lines[1].startUnit, 12);  // "again" moves whole

    // Words longer than the line are cut where they overflow; no line is wider than the rect.
    mesh.Clear();
    // At a third of the width of "hello world" the long words cannot fit on a line even when they
    // start one.
    const float narrow = fits / 3;
    auto longWord = TextLayout::Layout("xy abcdefghijklmnop qrstuvwxyzabcdefgh", settings,
                                       Rect{0, -500, narrow, 1000}, mesh);
    EXPECT_GT(longWord.lines.size(), 3u);
    for (const TextLine& line : longWord.lines) EXPECT_LE(line.width, narrow + 0.01f);
}

TEST_F(TextLayoutTest, ClosingPunctuationNeverStartsALine) {
    const float w = TextLayout::PreferredWidth("一二三", settings);
    // Units 0 to 2 fit with 1 to spare, so the full-width comma, unit 3, overflows. Breaking right
    // there would put it at the start of line two.
    auto r = TextLayout::Layout("一二三，四", settings, Rect{0, -500, w + 1, 1000}, mesh);
    ASSERT_GE(r.lines.size(), 2u);
    // The comma does not fit on line one, so it takes "三" with it to line two.
    EXPECT_EQ(r.lines[1].startUnit, 2);
}

TEST_F(TextLayoutTest, NewlinesBreakAndPreferredHeightCountsLines) {
    auto r = TextLayout::Layout("a\nb\nc", settings, Rect{0, -500, 1000, 1000}, mesh);
    EXPECT_EQ(r.lines.size(), 3u);
    const float one = TextLayout::PreferredHeight("a", settings, 0);
    // Three lines are exactly three times one line: there is no extra gap between them.
    EXPECT_NEAR(TextLayout::PreferredHeight("a\nb\nc", settings, 0), one * 3, 0.01f);
    settings.lineSpacing = 2;
    // A single line doubles too, so the spacing scales the line's own height and not just the
    // distance to the next.
    EXPECT_NEAR(TextLayout::PreferredHeight("a", settings, 0), one * 2, 0.01f);
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesInTheRect) {
    // Reaches from -500 to 500 and from -300 to 300, so the centre is (0, 0) and each anchor has a
    // different target.
    const Rect rect{-500, -300, 1000, 600};
    struct Case {
        TextAnchor anchor;
        int column;  // 0 left, 1 centre, 2 right
        int row;     // 0 top, 1 middle, 2 bottom
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},  {TextAnchor::MiddleCenter, 1, 1},
                          {TextAnchor::LowerRight, 2, 2}, {TextAnchor::UpperRight, 2, 0},
                          {TextAnchor::LowerLeft, 0, 2},  {TextAnchor::MiddleLeft, 0, 1}};
    for (const Case& c : cases) {
        settings.alignment = c.anchor;
        mesh.Clear();
        TextLayout::Layout("中文", settings, rect, mesh);
        const auto b = Boxes(mesh);
        // The y axis points up, so the top of the text is the largest y and the rect's upper edge
        // is yMax.
        const float left = b[0].x0, right = b[1].x1, top = std::max(b[0].y1, b[1].y1),
                    bottom = std::min(b[0].y0, b[1].y0);
        // Columns and rows in order: start edge, centre, end edge.
        const float x[] = {left, (left + right) / 2, right};
        const float wantX[] = {rect.xMin(), rect.Center().x, rect.xMax()};
        const float y[] = {top, (top + bottom) / 2, bottom};
        const float wantY[] = {rect.yMax(), rect.Center().y, rect.yMin()};
        // The boxes follow the drawn glyphs, which are a little smaller than their advance and
        // line height, so they stop short of the edges. LowerRight, for example, compares the
        // right side with 500 and the bottom with -300.
        EXPECT_NEAR(x[c.column], wantX[c.column], 8);
        EXPECT_NEAR(y[c.row], wantY[c.row], 14);
    }
}

TEST_F(TextLayoutTest, TruncateDropsLinesBelowTheRectOverflowKeepsThem) {
    const float line = TextLayout::PreferredHeight("a", settings, 0);
    // Height for one and a half lines: the first fits and the second would stick out.
    const Rect rect{0, 0, 1000, line * 1.5f};
    auto truncated = TextLayout::Layout("a\nb\nc", settings, rect, mesh);
    auto boxes = Boxes(mesh);
    // Five units still give five quads. The letters are units 0, 2 and 4, and those of dropped
    // lines keep their quads without area, so that indices stay valid.
    EXPECT_EQ(mesh.QuadCount(), 5);
    EXPECT_FALSE(boxes[0].Empty());
    EXPECT_TRUE(boxes[2].Empty());
    // The dropped line stays in the list and is only marked, so the line count does not show the
    // truncation.
    EXPECT_FALSE(truncated.lines[1].visible);

    // The same rect now cuts nothing: "b" and "c" are drawn even though they lie beyond its lower
    // edge.
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    mesh.Clear();
    TextLayout::Layout("a\nb\nc", settings, rect, mesh);
    boxes = Boxes(mesh);
    EXPECT_FALSE(boxes[2].Empty());
    EXPECT_FALSE(boxes[4].Empty());
}

TEST_F(TextLayoutTest, HorizontalOverflowKeepsOneLine) {
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    // Ten characters at size 36 are far wider than 50, so with wrapping on there would be several
    // lines.
    auto r = TextLayout::Layout("一二三四五六七八九十", settings, Rect{0, -100, 50, 200}, mesh);
    EXPECT_EQ(r.lines.size(), 1u);
    EXPECT_GT(r.width, 50);
}

TEST_F(TextLayoutTest, RasterScaleSharpensGlyphsWithoutChangingTheirSize) {
    settings.rasterScale = 1;
    TextLayout::Layout("永", settings, Rect{0, -100, 1000, 100}, mesh);
    const Box one = Boxes(mesh)[0];
    // Vertices 1 and 3 are opposite corners, so their difference spans the glyph's area in the
    // atlas. Its sign depends on the corner order, hence the abs below.
    const Vec2 uvOne = mesh.vertices[1].uv - mesh.vertices[3].uv;
    mesh.Clear();
    settings.rasterScale = 2;
    TextLayout::Layout("永", settings, Rect{0, -100, 1000, 100}, mesh);
    const Box two = Boxes(mesh)[0];
    const Vec2 uvTwo = mesh.vertices[1].uv - mesh.vertices[3].uv;
    // The quad may differ by up to 2 units, because glyph edges are rounded to whole pixels at
    // either scale.
    EXPECT_NEAR(two.x1 - two.x0, one.x1 - one.x0, 2);
    EXPECT_NEAR(two.y1 - two.y0, one.y1 - one.y0, 2);
    // Twice the texels cover the same quad (the atlas keeps its width while it grows).
    EXPECT_GT(std::abs(uvTwo.x), 1.8f * std::abs(uvOne.x));
}

TEST_F(TextLayoutTest, MalformedTextStillGivesOneQuadPerUnit) {
    // Unclosed, unmatched and nested tags, bad values, bytes that are not valid UTF-8, and control
    // characters. Whatever the layout makes of them, the link between unit and quad must hold, or
    // carets and selections would point at the wrong characters.
    const std::string cases[] = {
        "<",
        "<<b>>",
        "<color=#GG0000>x",
        "<color=>x",
        "<size=0>x",
        "<size=-5>x",
        "<size=1e9>x",
        "</b></color></size>x",
        "<b><b><b>x",
        "<color=#ff0000>never closed",
        std::string("a\xff\xfe b"),
        std::string(300, '<'),
        "\r\n\r\n",
        "\t\tx",
    };
    for (const std::string& text : cases) {
        mesh.Clear();
        auto r = TextLayout::Layout(text, settings, Rect{0, -300, 400, 600}, mesh);
        // The count and the layout have to agree on broken bytes too, as in the text with \xff and
        // \xfe.
        EXPECT_EQ(mesh.QuadCount(), Utf16Length(text)) << text;
        EXPECT_EQ(r.unitCount, Utf16Length(text)) << text;
        for (const UIVertex& v : mesh.vertices) {
            EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y)) << text;
            // The rect ends at -300 and 300. A size of 1e9 taken at its word would put vertices
            // far beyond this bound.
            EXPECT_LT(std::abs(v.pos.y), 2000) << text;
        }
    }
}

TEST_F(TextLayoutTest, FindTagsReportsRecognisedTagsInUtf16Units) {
    const auto tags = TextLayout::FindTags(ToUtf16("红<color=#ff0000>字</color><i>x"));
    ASSERT_EQ(tags.size(), 2u);
    // Positions count UTF-16 units: the first character is one unit, so the tag begins at 1,
    // although it begins at byte 3 in UTF-8.
    EXPECT_EQ(tags[0].start, 1);
    EXPECT_EQ(tags[0].length, 15);
    // 1 + 15 units of tag + 1 character = 17. The <i> behind it is not recognised and gives no
    // entry.
    EXPECT_EQ(tags[1].start, 17);
    EXPECT_EQ(tags[1].length, 8);
}

}  // namespace
