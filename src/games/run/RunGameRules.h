// The escape run's rules that need no screen: the pattern tables of stage one and their
// matching, the heart-monitor segments of stage two, their shuffle and the dot's path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "src/data/JContExtInfo.h"

namespace Qel {

// One pattern to draw: its alternatives (point numbers 1-9); the first is demonstrated.
struct RunGameLevelInfo {
    eRunGameLevel type = eRunGameLevel::None;  // the level it was drawn from
    std::vector<std::vector<int>> data;        // the alternatives
};

// Kinds of heart-monitor segment.
enum class eRunGameHeatType : int { HorLine = 1, NormalHeart = 2, HightHeart = 3 };

// One segment of the monitor.
struct GameLineKind {
    eRunGameHeatType type = eRunGameHeatType::HorLine;  // its kind
    int subType = 0;                                    // 1 or 2 for NormalHeart
};

class RunGameRules {
public:
    // The level's table (empty outside 1-3).
    static const std::vector<std::vector<std::vector<int>>>& Table(eRunGameLevel level);
    // An entry picked at random (with repetition) from the level's table; empty data
    // outside 1-3.
    static RunGameLevelInfo GeneraPassInfo(eRunGameLevel level);
    // The input matches an alternative with as many numbers as the first one, containing
    // all its numbers, and the same |first - last|; the order in between is not checked.
    static bool MatchListNum(const RunGameLevelInfo& oriList, const std::vector<int>& passList);

    // A flat line or a normal heartbeat (sub-type 1 or 2), each with probability 1/2.
    static GameLineKind GeneraRandomLine();
    // The monitor of a sweep: 7 - level random segments and `level` abnormal ones,
    // shuffled with no two abnormal ones adjacent, between a random first and last one.
    static std::vector<GameLineKind> GeneraPath(eRunGameLevel level);
    // Draws the items at random into a new order, rejecting an abnormal segment right
    // after another, and a draw that would leave the last two both abnormal; after 99
    // attempts without finishing it starts the whole shuffle again.
    static std::vector<GameLineKind> RandomSortLine(const std::vector<GameLineKind>& list);
    // Shuffles started by the last RandomSortLine (1 unless it had to start again).
    static int LastShuffleRounds();
    // The dot's moves over a segment starting at b and ending at a, in units of T (the
    // sweep's time per segment): each point with its duration.
    struct Move {
        Eng::Vec2 to;    // anchored position
        float duration;  // in T
    };
    static std::vector<Move> DotPath(GameLineKind kind, float b, float a);
};

}  // namespace Qel
