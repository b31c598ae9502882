// The escape run's rules: the pattern tables and their matching, the monitor's segments
// per level with no abnormal beat adjacent to another nor first or last.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "src/games/run/RunGameRules.h"

namespace QelTest {
namespace {

using Qel::RunGameLevelInfo;
using Qel::RunGameRules;

// Builds an entry by hand from its alternatives alone, so the matching test does not depend on the
// tables or on a random draw.
RunGameLevelInfo Entry(std::vector<std::vector<int>> data) {
    RunGameLevelInfo info;
    info.data = std::move(data);
    return info;
}

TEST(RunGameRules, TheTablesHoldTheirEntriesOfFourSixAndEightPoints) {
    struct Case {
        Qel::eRunGameLevel level;
        size_t entries;
        size_t points;
    } cases[] = {{Qel::eRunGameLevel::Easy, 15, 4},
                 {Qel::eRunGameLevel::Medium, 10, 6},
                 {Qel::eRunGameLevel::Diffcult, 10, 8}};
    for (const Case& c : cases) {
        const auto& table = RunGameRules::Table(c.level);
        ASSERT_EQ(table.size(), c.entries);
        // Each alternative is measured, not just the first: a drawn path of another length never
        // matches, as the cases of three and five points below show.
        for (const auto& entry : table)
            for (const auto& alt : entry) EXPECT_EQ(alt.size(), c.points);
    }
    EXPECT_EQ(RunGameRules::Table(Qel::eRunGameLevel::Easy)[9].size(), 4u) << "5-1-2-4 has four alternatives";
    EXPECT_EQ(RunGameRules::Table(Qel::eRunGameLevel::Diffcult)[9].front(),
              (std::vector<int>{2, 5, 6, 8, 9, 4, 7, 3}));
    // A level without a table gives an empty entry instead of reading past a table. An empty entry
    // also matches nothing, so no drawing could pass by accident.
    EXPECT_TRUE(RunGameRules::GeneraPassInfo(Qel::eRunGameLevel::None).data.empty());
    EXPECT_TRUE(RunGameRules::GeneraPassInfo(static_cast<Qel::eRunGameLevel>(4)).data.empty());
}

TEST(RunGameRules, AnAlternativeOrTheSamePointsWithTheSameSpanMatch) {
    // Both alternatives have a span of 4, |2 - 6| and |5 - 9|. The order of the inner points does
    // not count: 2-5-4-6 swaps the middle two and keeps the span, while 4-2-5-6 uses the same
    // points with a span of 2 and fails.
    const RunGameLevelInfo easy = Entry({{2, 4, 5, 6}, {5, 7, 8, 9}});
    struct Case {
        std::vector<int> drawn;
        bool match;
    } cases[] = {
        {{2, 4, 5, 6}, true},      // the demonstrated one
        {{5, 7, 8, 9}, true},      // the alternative
        {{2, 5, 4, 6}, true},      // same points, same |first - last|
        {{6, 4, 5, 2}, true},      // drawn backwards: the span is the same
        {{4, 2, 5, 6}, false},     // same points, |4 - 6| differs from |2 - 6|
        {{2, 4, 5}, false},        // too short
        {{2, 4, 5, 6, 3}, false},  // too long
        {{2, 4, 5, 7}, false},     // another point
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunGameRules::MatchListNum(easy, c.drawn), c.match) << ::testing::PrintToString(c.drawn);
    EXPECT_FALSE(RunGameRules::MatchListNum(Entry({}), {1, 2, 3, 4})) << "an empty entry matches nothing";
}

TEST(RunGameRules, EachLevelHasItsAbnormalBeatsNeverAdjacentNorFirstOrLast) {
    // The level's number is also its count of abnormal beats: level 3 has three among nine
    // segments. Level 0 has two segments, a first and a last, so no place is left for one.
    for (int level = 0; level <= 3; ++level) {
        // Fixed seeds make a failing layout repeatable; the seed is printed with the failure.
        for (uint64_t seed = 1; seed <= 200; ++seed) {
            Eng::Random::Seed(seed);
            const auto lines = RunGameRules::GeneraPath(static_cast<Qel::eRunGameLevel>(level));
            ASSERT_EQ(lines.size(), level == 0 ? 2u : 9u);
            int abnormal = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                const bool a = lines[i].type == Qel::eRunGameHeatType::HightHeart;
                abnormal += a;
                if (a) {
                    EXPECT_NE(i, 0u);
                    EXPECT_NE(i, lines.size() - 1);
                    // Looking left is enough: of two adjacent beats, the right one finds the other
                    // when the loop reaches it.
                    EXPECT_NE(lines[i - 1].type, Qel::eRunGameHeatType::HightHeart) << "seed " << seed;
                } else if (lines[i].type == Qel::eRunGameHeatType::NormalHeart) {
                    EXPECT_TRUE(lines[i].subType == 1 || lines[i].subType == 2);
                }
            }
            EXPECT_EQ(abnormal, level) << "seed " << seed;
        }
    }
}

// Durations are in units of T. An abnormal beat takes 2 T and the other kinds 1 T, so a level 3
// monitor of six plain segments and three abnormal ones lasts 6 + 3 x 2 = 12 T.
TEST(RunGameRules, TheDotFollowsEachSegmentToItsEnd) {
    struct Case {
        Qel::GameLineKind kind;
        size_t moves;
        float total;  // in T
    } cases[] = {{{Qel::eRunGameHeatType::HorLine, 0}, 1, 1},
                 {{Qel::eRunGameHeatType::NormalHeart, 1}, 6, 1},
                 {{Qel::eRunGameHeatType::NormalHeart, 2}, 10, 1},
                 {{Qel::eRunGameHeatType::HightHeart, 0}, 8, 2}};
    for (const Case& c : cases) {
        const auto path = RunGameRules::DotPath(c.kind, 100, 198);
        ASSERT_EQ(path.size(), c.moves);
        float sum = 0;
        for (const auto& m : path) sum += m.duration;
        // The sum adds up to ten fractions, so it is compared with a tolerance for rounding.
        EXPECT_NEAR(sum, c.total, 1e-4f);
        // The last move ends at the given end x and at height 0, so the next segment can go on
        // from there without a jump.
        EXPECT_FLOAT_EQ(path.back().to.x, 198);
        EXPECT_FLOAT_EQ(path.back().to.y, 0);
    }
    EXPECT_FLOAT_EQ(RunGameRules::DotPath({Qel::eRunGameHeatType::HightHeart, 0}, 100, 198)[1].to.y, -139);
}

}  // namespace
}  // namespace QelTest
