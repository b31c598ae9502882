// The form encoder: which bytes stay as they are, how the others are written, and the
// order of the pairs.
#include <gtest/gtest.h>

#include "engine/io/FormEncoder.h"

namespace {

TEST(FormEncoderTest, EscapesEverythingButUnreservedCharacters) {
    struct Case {
        const char* in;   // raw text
        const char* out;  // encoded
    };
    const Case cases[] = {
        {"AZaz09-_.~", "AZaz09-_.~"}, {"a b", "a%20b"},    {"a+b=c&d", "a%2Bb%3Dc%26d"},
        {"#?/%", "%23%3F%2F%25"},     {"中", "%E4%B8%AD"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Eng::FormEncoder::Escape(c.in), c.out) << c.in;
}

TEST(FormEncoderTest, EncodesPairsInTheirOrder) {
    EXPECT_EQ(Eng::FormEncoder::Encode({}), "");
    EXPECT_EQ(Eng::FormEncoder::Encode({{"z", "1"}, {"a b", ""}, {"m", "x&y"}}), "z=1&a%20b=&m=x%26y");
}

}  // namespace
