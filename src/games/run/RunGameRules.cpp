// RunGameRules: the pattern tables, the matching, the monitor's segments and the dot path.
#include <algorithm>
#include <cstdlib>

#include "engine/core/Random.h"
#include "src/core/JLog.h"
#include "src/games/run/RunGameRules.h"

namespace Qel {

namespace {
// Picks and checks number patterns, and builds heartbeat sequences with the path a dot takes over
// them. GeneraPassInfo draws an entry from the level's table and MatchListNum judges an input
// against that entry. Independently, GeneraPath collects segments, lets RandomSortLine order the
// middle ones and adds a random one at each end, while DotPath turns a single segment into timed
// moves. The only state kept here is the shuffle counter, which RandomSortLine overwrites on each
// call.
constexpr const char* TAG = "GameRunTwo";
constexpr int MAX_ATTEMPTS = 99;  // draws of one shuffle before it starts again
int sShuffleRounds = 0;

using Table = std::vector<std::vector<std::vector<int>>>;

// The alternatives of an entry are one pattern shifted by a constant: {1, 5, 6, 2} plus 3 gives
// {4, 8, 9, 5}. They therefore share their length and first-to-last distance, and MatchListNum
// relies on the equal length. No alternative repeats a number.
const Table EASY = {
    {{2, 4, 5, 6}, {5, 7, 8, 9}},
    {{2, 4, 7, 8}, {3, 5, 8, 9}},
    {{2, 6, 8, 4}},
    {{4, 8, 5, 3}},
    {{8, 4, 2, 7}, {9, 5, 3, 8}},
    {{7, 8, 6, 9}, {4, 5, 3, 6}},
    {{1, 4, 7, 2}, {2, 5, 8, 3}},
    {{2, 4, 8, 7}, {3, 5, 9, 8}},
    {{1, 5, 6, 2}, {4, 8, 9, 5}},
    {{5, 1, 2, 4}, {6, 2, 3, 5}, {8, 4, 5, 7}, {9, 5, 6, 8}},
    {{2, 5, 4, 3}, {5, 8, 7, 6}},
    {{8, 1, 6, 9}},
    {{2, 7, 6, 1}},
    {{3, 8, 1, 6}},
    {{1, 5, 9, 2}},
};
const Table MEDIUM = {
    {{2, 4, 5, 7, 8, 6}}, {{1, 5, 3, 2, 6, 8}}, {{1, 8, 5, 2, 6, 9}}, {{5, 1, 4, 8, 6, 2}},
    {{2, 6, 5, 3, 8, 4}}, {{2, 4, 5, 8, 9, 6}}, {{2, 4, 7, 5, 6, 9}}, {{1, 4, 5, 7, 8, 9}},
    {{3, 2, 5, 4, 7, 8}}, {{3, 5, 6, 9, 8, 7}},
};
const Table DIFFCULT = {
    {{4, 2, 5, 8, 7, 6, 1, 9}}, {{1, 5, 9, 6, 8, 7, 4, 2}}, {{4, 7, 8, 1, 5, 3, 2, 6}},
    {{5, 6, 1, 4, 8, 9, 2, 3}}, {{6, 7, 4, 5, 9, 8, 3, 2}}, {{1, 2, 5, 3, 4, 8, 6, 7}},
    {{3, 2, 5, 6, 1, 8, 9, 4}}, {{3, 5, 7, 6, 9, 4, 2, 1}}, {{4, 5, 7, 8, 1, 6, 2, 9}},
    {{2, 5, 6, 8, 9, 4, 7, 3}},
};
// A lasting object, because Table returns a reference and a temporary would be gone by the time
// the caller reads it.
const Table NONE = {};

bool Abnormal(const GameLineKind& k) {
    return k.type == eRunGameHeatType::HightHeart;
}
}  // namespace

const Table& RunGameRules::Table(eRunGameLevel level) {
    switch (level) {
        case eRunGameLevel::Easy:
            return EASY;
        case eRunGameLevel::Medium:
            return MEDIUM;
        case eRunGameLevel::Diffcult:
            return DIFFCULT;
        default:
            return NONE;
    }
}

RunGameLevelInfo RunGameRules::GeneraPassInfo(eRunGameLevel level) {
    RunGameLevelInfo info;
    info.type = level;
    const auto& table = Table(level);
    // Range includes both ends here, hence size minus 1; an empty table is skipped because its
    // upper bound would be -1.
    if (!table.empty()) info.data = table[Eng::Random::Range(0, static_cast<int>(table.size()) - 1)];
    return info;
}

bool RunGameRules::MatchListNum(const RunGameLevelInfo& oriList, const std::vector<int>& passList) {
    // The order of the tests matters: data must be known to hold something before front() is read,
    // and the same goes for passList below.
    if (oriList.data.empty() || passList.size() != oriList.data.front().size() || passList.empty())
        return false;
    // For the alternative {2, 4, 5, 6} the distance is 4, so {6, 5, 4, 2} matches, but {2, 6, 5,
    // 4} has the right numbers with distance 2 and fails.
    const int span = std::abs(passList.front() - passList.back());
    for (const auto& alt : oriList.data) {
        if (alt.empty()) continue;
        bool all = true;
        for (int n : alt)
            if (std::find(passList.begin(), passList.end(), n) == passList.end()) all = false;
        if (all && std::abs(alt.front() - alt.back()) == span) return true;
    }
    return false;
}

GameLineKind RunGameRules::GeneraRandomLine() {
    if (Eng::Random::Range(0, 1) == 0) return {eRunGameHeatType::HorLine, 0};
    return {eRunGameHeatType::NormalHeart, Eng::Random::Range(1, 2)};
}

std::vector<GameLineKind> RunGameRules::GeneraPath(eRunGameLevel level) {
    std::vector<GameLineKind> lines;
    const int l = static_cast<int>(level);
    // The middle has 7 segments at each level, 9 with both ends; level 3 mixes 4 random and 3
    // abnormal ones. Any other level yields the two ends alone.
    if (l >= 1 && l <= 3) {
        std::vector<GameLineKind> middle;
        for (int i = 0; i < 7 - l; ++i) middle.push_back(GeneraRandomLine());
        for (int i = 0; i < l; ++i) middle.push_back({eRunGameHeatType::HightHeart, 0});
        lines = RandomSortLine(middle);
    }
    lines.insert(lines.begin(), GeneraRandomLine());
    lines.push_back(GeneraRandomLine());
    return lines;
}

int RunGameRules::LastShuffleRounds() {
    return sShuffleRounds;
}

std::vector<GameLineKind> RunGameRules::RandomSortLine(const std::vector<GameLineKind>& list) {
    sShuffleRounds = 0;
    // Ends only when a full order is found, so the list must have one that keeps abnormal segments
    // apart; GeneraPath's 3 among 7 at most does. An empty list returns in the first round.
    while (true) {
        ++sShuffleRounds;
        std::vector<GameLineKind> left = list;
        std::vector<GameLineKind> out;
        int attempts = 0;
        while (!left.empty() && attempts < MAX_ATTEMPTS) {
            ++attempts;
            const int i = Eng::Random::Range(0, static_cast<int>(left.size()) - 1);
            const GameLineKind pick = left[i];
            // A rejected draw uses up an attempt but leaves both lists as they were.
            if (Abnormal(pick) && !out.empty() && Abnormal(out.back())) {
                JLog::I("两个diff不能连续，在前面,重新计算", TAG);
                continue;
            }
            // With abnormal, normal, abnormal left, drawing the normal one is refused. If the last
            // segment placed is abnormal too, each draw is refused, and the attempt limit is the
            // way out.
            if (left.size() == 3) {
                // The two not drawn would follow each other.
                int rest = 0;
                for (int k = 0; k < 3; ++k)
                    if (k != i && Abnormal(left[k])) ++rest;
                if (rest == 2) {
                    JLog::I("剩余2张的时候，判断不能是连续异常的心跳，不然就死循环了", TAG);
                    continue;
                }
            }
            out.push_back(pick);
            left.erase(left.begin() + i);
        }
        // Tests the list and not the counter, so a shuffle completed by its 99th draw still
        // counts.
        if (left.empty()) return out;
        JLog::W("超过100次了，返回继续计算", TAG);
    }
}

// The x values are offsets from b except for the last, which is a; for the dot to keep moving
// right, a must lie beyond b + 90.1 on the longest path.
std::vector<RunGameRules::Move> RunGameRules::DotPath(GameLineKind kind, float b, float a) {
    switch (kind.type) {
        case eRunGameHeatType::HorLine:
            return {{{a, 0}, 1}};
        case eRunGameHeatType::NormalHeart:
            // Any subType other than 2 takes the other shape.
            if (kind.subType == 2) {
                const float d = 1.0f / 10;
                return {
                    {{b + 7.1f, 14}, d}, {{b + 12.4f, 0}, d}, {{b + 20.9f, 0}, d},    {{b + 28.5f, -27}, d},
                    {{b + 34.6f, 0}, d}, {{b + 40.5f, 0}, d}, {{b + 44.2f, 5.4f}, d}, {{b + 51.1f, -6.5f}, d},
                    {{b + 55.9f, 0}, d}, {{a, 0}, d}};
            } else {
                const float d = 1.0f / 6;
                return {{{b + 8.5f, 26.6f}, d}, {{b + 15.7f, 0}, d},  {{b + 43.3f, 0}, d},
                        {{b + 48.4f, 9.4f}, d}, {{b + 55, -7.8f}, d}, {{a, 0}, d}};
            }
        case eRunGameHeatType::HightHeart: {
            // Eight moves of 1/4 add up to 2 T, twice the time of the other kinds, whose moves add
            // up to 1 T.
            const float d = 1.0f / 4;
            return {{{b + 16.2f, 115}, d},   {{b + 31.9f, -139}, d},
                    {{b + 44, 16}, d},       {{b + 54.3f, -45.6f}, d},
                    {{b + 62.1f, 0}, d},     {{b + 83.9f, 0}, d},
                    {{b + 90.1f, 42.9f}, d}, {{a, 0}, d}};
        }
    }
    return {};
}

}  // namespace Qel
