// UTF-16 counting over UTF-8 text, including invalid bytes.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Utf16.h"

namespace {

using namespace Eng;

TEST(Utf16, LengthsCountUtf16Units) {
    struct Case {
        std::string text;
        int units;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", 2},               // two Chinese characters
        {"\xF0\x9F\x98\x80", 2},                       // one emoji outside the BMP
        {"a\xC3\xA9\xF0\x9F\x98\x80\xE4\xB8\xAD", 5},  // a, e-acute, emoji, Chinese
        {"\xFF", 1},                                   // invalid byte -> U+FFFD
        {"\xE4\xBD", 2},                               // truncated sequence: each byte replaced
        {"\xC0\xAF", 2},                               // overlong '/' is refused
        {"\xED\xA0\x80", 3},                           // encoded surrogate is refused
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(static_cast<int>(ToUtf16(c.text).size()), c.units) << c.text;
    }
}

TEST(Utf16, RoundTripAndReplacement) {
    const std::string text = "Hi \xE4\xBD\xA0 \xF0\x9F\x98\x80!";
    EXPECT_EQ(ToUtf8(ToUtf16(text)), text);
    EXPECT_EQ(SanitizeUtf8("a\xFF"
                           "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
}

TEST(Utf16, SubstringsCountUnits) {
    const std::string text = "a\xE4\xB8\xAD\xF0\x9F\x98\x80z";  // a, Chinese, emoji (2 units), z
    struct Case {
        int start;
        int count;
        std::string expected;
    };
    const Case cases[] = {
        {0, 2, "a\xE4\xB8\xAD"},
        {1, 3, "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {2, 2, "\xF0\x9F\x98\x80"},
        {4, -1, "z"},
        {2, 1, "\xEF\xBF\xBD"},  // half a pair
        {-3, 1, "a"},            // clamped start
        {3, 100, "\xEF\xBF\xBDz"},
        {10, 2, ""},
        {0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16Substr(text, c.start, c.count), c.expected) << c.start << "," << c.count;
    EXPECT_EQ(Utf16ToByteOffset(text, 2), 4u);
    EXPECT_EQ(Utf16ToByteOffset(text, 4), 8u);
    EXPECT_EQ(Utf16ToByteOffset(text, 99), text.size());
}

}  // namespace
