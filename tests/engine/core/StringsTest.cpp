// The shared text helpers.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Strings.h"

namespace {

TEST(Strings, TrimDropsBlanksAndLineEndsAtBothEndsOnly) {
    struct Case {
        std::string in, out;
    };
    // Space, tab, CR and LF are cut from the ends, while inner runs stay. The last row gives
    // explicit lengths because a plain literal would stop at its leading NUL.
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"abc", "abc"},
        {"  a b  ", "a b"},
        {"\tkey: value\r\n", "key: value"},
        {"a\t \tb", "a\t \tb"},
        {"\"etag\" ", "\"etag\""},
        {std::string("\0x ", 3), std::string("\0x", 2)},  // only blanks count, not every control byte
    };
    for (const auto& c : cases) EXPECT_EQ(Eng::Trim(c.in), c.out) << "input: \"" << c.in << "\"";
}

}  // namespace
