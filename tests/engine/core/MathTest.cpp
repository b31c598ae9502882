// Colour parsing and formatting, unclamped colour arithmetic.
#include <gtest/gtest.h>

#include "engine/core/Math.h"

namespace {

using Eng::Color;

// Checks Eng::Color through a table of texts for parsing, and through fixed values for formatting
// and arithmetic. Channels are floats from 0 to 1 when parsed, but arithmetic may take them past 1
// until they are clamped or formatted.
TEST(Color, ParsesHtmlForms) {
    struct Case {
        const char* text;
        bool ok;
        Color expected;
    };
    // In the short form each digit is doubled: "#F80" becomes FF, 88, 00, and hex 88 is 136. A
    // missing "#", a wrong number of digits and a non-hex digit are refused.
    const Case cases[] = {
        {"#FF0000", true, {1, 0, 0, 1}},
        {"#0e0e12", true, {14 / 255.f, 14 / 255.f, 18 / 255.f, 1}},
        {"#1A1A22EB", true, {26 / 255.f, 26 / 255.f, 34 / 255.f, 235 / 255.f}},
        {"#F80", true, {1, 136 / 255.f, 0, 1}},
        {"white", true, {1, 1, 1, 1}},
        {"#GG0000", false, {}},
        {"FF0000", false, {}},
        {"#FF000", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        const auto r = Color::Parse(c.text);
        // An assertion that ends the test, because the lines below read through the result and
        // need it to hold a colour.
        ASSERT_EQ(r.ok(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_NEAR(r->r, c.expected.r, 1e-6f) << c.text;
        EXPECT_NEAR(r->g, c.expected.g, 1e-6f) << c.text;
        EXPECT_NEAR(r->b, c.expected.b, 1e-6f) << c.text;
        EXPECT_NEAR(r->a, c.expected.a, 1e-6f) << c.text;
    }
    EXPECT_EQ(Color::ParseOr("nope", Color::Black()), Color::Black());
}

TEST(Color, HexAndUnclampedArithmetic) {
    const Color c = Color::Parse("#8B1E1ECC").value();
    EXPECT_EQ(c.ToHex(), "8B1E1E");
    EXPECT_EQ(c.ToHex(true), "8B1E1ECC");
    const Color bright = Color{0.8f, 0.5f, 0.2f, 1} * 2.0f;
    EXPECT_FLOAT_EQ(bright.r, 1.6f);  // not clamped
    EXPECT_FLOAT_EQ(bright.Clamped().r, 1.0f);
    // The doubled channels are 1.6, 1.0 and 0.4. The first is cut to FF, the second is FF exactly,
    // and 0.4 * 255 = 102 is hex 66.
    EXPECT_EQ(bright.ToHex(), "FFFF66");  // formatting clamps to bytes
    const Color mid = Color::Lerp(Color{0, 0, 0, 0}, Color{1, 1, 1, 1}, 0.5f);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
}

}  // namespace
