// The bracket index of JSON texts: brackets inside strings (escaped quotes and backslash runs
// included) are left out, also when a string or a backslash run crosses the border of two
// pieces read by different threads; list members are found from the index.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "src/data/JsonBracketIndex.h"

namespace {

using Qel::JsonBracketIndex;

// The brackets outside strings, one byte at a time.
std::vector<uint32_t> Reference(const std::string& text) {
    std::vector<uint32_t> out;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '}' || c == '[' || c == ']') {
            out.push_back(static_cast<uint32_t>(i));
        }
    }
    return out;
}

std::vector<uint32_t> Index(const std::string& text, unsigned threads, size_t pieceMin) {
    std::string padded = text;
    padded.append(JsonBracketIndex::PADDING, '\0');
    std::vector<uint32_t> out;
    EXPECT_TRUE(JsonBracketIndex::Build(padded.data(), text.size(), out, threads, pieceMin));
    return out;
}

// A list of records whose strings are full of brackets, quotes and backslash runs.
std::string TrickyText(unsigned seed, int records) {
    std::mt19937 rng(seed);
    const char* pieces[] = {"{", "}", "[", "]", "\\\"", "\\\\", "\\\\\\\"", "a", "字", " ", "\\n", ","};
    std::string t = "{\"list\":[";
    for (int r = 0; r < records; ++r) {
        if (r) t += ',';
        t += "{\"k\":\"";
        int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) t += pieces[rng() % std::size(pieces)];
        t += "\",\"n\":[1,[2,{}]],"
             "\"q\":\"\\\\\"}";
    }
    t += "]}";
    return t;
}

TEST(JsonBracketIndex, LeavesOutBracketsInsideStringsWhereverPiecesSplitTheText) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::string text = TrickyText(seed, 60);
        auto expected = Reference(text);
        // One thread, and small pieces on several threads so that piece borders fall inside
        // strings, inside escapes and between the backslashes of a run.
        EXPECT_EQ(Index(text, 1, 64), expected) << "seed " << seed;
        EXPECT_EQ(Index(text, 8, 64), expected) << "seed " << seed;
        EXPECT_EQ(Index(text, 3, 100), expected) << "seed " << seed;
    }
}

TEST(JsonBracketIndex, BackslashRunsBeforeAPieceBorderDecideTheQuoteAfterIt) {
    // The quote right after a piece border is escaped by an odd run of backslashes before it
    // and not by an even one. 128 bytes on two threads: the border is at 64.
    for (int run = 0; run <= 5; ++run) {
        std::string text = "[\"";
        text.append(64 - text.size() - run, 'x');
        text.append(run, '\\');
        text += "\"]\"[\"]";  // the quote at 64 closes the string only when the run is even
        text.append(128 - text.size(), ' ');
        auto expected = Reference(text);
        EXPECT_EQ(Index(text, 2, 64), expected) << "run " << run;
    }
}

TEST(JsonBracketIndex, MembersOfAListAreItsBracketedItemsUpToItsEnd) {
    std::string text = R"({"list":[{"a":"]"}, 5, [1,{}], "x{" ,{}],"b":[]})";
    std::string padded = text + std::string(JsonBracketIndex::PADDING, '\0');
    std::vector<uint32_t> brackets;
    ASSERT_TRUE(JsonBracketIndex::Build(padded.data(), text.size(), brackets, 4));
    const char* from = padded.data() + text.find('[') + 1;
    std::vector<std::pair<const char*, const char*>> members;
    const char* listEnd = nullptr;
    ASSERT_TRUE(JsonBracketIndex::Members(padded.data(), brackets, from, members, listEnd));
    std::vector<std::string> got;
    for (auto& [a, b] : members) got.emplace_back(a, b);
    EXPECT_EQ(got, (std::vector<std::string>{R"({"a":"]"})", "[1,{}]", "{}"}));
    ASSERT_NE(listEnd, nullptr);
    EXPECT_EQ(listEnd - padded.data(), static_cast<long>(text.find("],\"b\"")));

    // A list that never closes.
    std::string open = R"({"list":[{}, [)";
    std::string openPadded = open + std::string(JsonBracketIndex::PADDING, '\0');
    ASSERT_TRUE(JsonBracketIndex::Build(openPadded.data(), open.size(), brackets, 1));
    members.clear();
    EXPECT_FALSE(
        JsonBracketIndex::Members(openPadded.data(), brackets, openPadded.data() + 9, members, listEnd));
}

}  // namespace
