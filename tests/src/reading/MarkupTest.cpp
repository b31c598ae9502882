// The story text markup: what is shown, what is counted, and the clue number.
#include <gtest/gtest.h>

#include <string>

#include "src/core/QelUtils.h"

using Qel::QelUtils;

namespace {

// Checks the four markup functions of QelUtils against one table: each row gives a raw text and
// the result expected from every function, so a change to one tag rule shows up in all of them.
struct MarkupCase {
    const char* name;
    std::string cont;   // the item's text
    std::string shown;  // ConverRichText
    std::string plain;  // ConverNormalText
    int length;         // CaculateDilogLength (UTF-16 units)
    // Number of the first clue, 0 when the text has none or when the number does not fit an int.
    int debris;         // HasDebris
};

// Lengths count what remains after the tags are removed. Text that is not valid markup keeps its
// braces and counts them: the big tag across a line break gives 5 + 3 + 6 = 14, the clue without
// digits 7 + 1 + 7 = 15.
TEST(StoryMarkup, ShownCountedAndClueNumber) {
    const MarkupCase cases[] = {
        {"plain", "夜深了。", "夜深了。", "夜深了。", 4, 0},
        {"big", "他说{big}快跑{/big}！", "他说<color=#FFD800><size=45>快跑</size></color>！", "他说快跑！", 5,
         0},
        {"capital tags", "{BIG}门{/Big}", "<color=#FFD800><size=45>门</size></color>", "门", 1, 0},
        {"one character in big", "{big}啊{/big}", "<color=#FFD800><size=45>啊</size></color>", "啊", 1, 0},
        {"clue", "墙上有{clue:12}血迹{/clue}。", "墙上有<color=#ff0000>血迹</color>。", "墙上有血迹。", 6,
         12},
        {"clue in capitals", "{CLUE:7}钥匙{/CLUE}", "<color=#ff0000>钥匙</color>", "钥匙", 2, 7},
        {"first clue wins", "{clue:3}a{/clue}{clue:9}b{/clue}",
         "<color=#ff0000>a</color><color=#ff0000>b</color>", "ab", 2, 3},
        {"markup across a line break is shown as typed", "{big}上\n下{/big}", "{big}上\n下{/big}",
         "{big}上\n下{/big}", 14, 0},
        {"emoji outside the basic plane counts two", "鬼\xF0\x9F\x91\xBB{big}!{/big}",
         "鬼\xF0\x9F\x91\xBB<color=#FFD800><size=45>!</size></color>", "鬼\xF0\x9F\x91\xBB!", 4, 0},
        {"clue without digits is not markup", "{clue:}x{/clue}", "{clue:}x{/clue}", "{clue:}x{/clue}", 15, 0},
        {"clue number beyond int", "{clue:99999999999}x{/clue}", "<color=#ff0000>x</color>", "x", 1, 0},
        {"empty", "", "", "", 0, 0},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's name tells which one
    // failed.
    for (const MarkupCase& c : cases) {
        EXPECT_EQ(QelUtils::ConverRichText(c.cont), c.shown) << c.name;
        EXPECT_EQ(QelUtils::ConverNormalText(c.cont), c.plain) << c.name;
        EXPECT_EQ(QelUtils::CaculateDilogLength(c.cont), c.length) << c.name;
        EXPECT_EQ(QelUtils::HasDebris(c.cont), c.debris) << c.name;
    }
}

}  // namespace
