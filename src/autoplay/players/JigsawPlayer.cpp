// JigsawPlayer: solves the sliding puzzle from the tiles on screen. Each tile is named
// by its home place ("0" ... "8", "8" the gap); the player taps, one move per step, the
// tile that brings the board one move closer to home along a shortest path.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "engine/scene/Node.h"
#include "src/autoplay/AutoplayInput.h"
#include "src/autoplay/PanelPlayers.h"
#include "src/autoplay/players/PuzzlePlayers.h"

namespace Qel {

namespace {

using Board = std::array<uint8_t, 9>;  // home index of the tile at each place

uint32_t Key(const Board& b) {
    uint32_t k = 0;
    for (uint8_t v : b) k = k * 9 + v;
    return k;
}

// For every board that can be solved, the place of the tile to tap next. Built once by
// a walk outwards from the solved board over the moves the puzzle accepts (a tile beside
// the gap in its row or column).
const std::unordered_map<uint32_t, uint8_t>& NextTap() {
    static const std::unordered_map<uint32_t, uint8_t> table = [] {
        std::unordered_map<uint32_t, uint8_t> next;
        next.reserve(200000);
        Board home{0, 1, 2, 3, 4, 5, 6, 7, 8};
        std::deque<std::pair<Board, int>> queue{{home, 8}};
        next.emplace(Key(home), 255);
        while (!queue.empty()) {
            auto [board, gap] = queue.front();
            queue.pop_front();
            const int row = gap / 3, col = gap % 3;
            const int around[4][2] = {{row - 1, col}, {row + 1, col}, {row, col - 1}, {row, col + 1}};
            for (const auto& rc : around) {
                if (rc[0] < 0 || rc[0] > 2 || rc[1] < 0 || rc[1] > 2) continue;
                const int to = rc[0] * 3 + rc[1];
                Board moved = board;
                std::swap(moved[gap], moved[to]);
                // From `moved` (gap at `to`), tapping the tile at `gap` leads back to `board`.
                if (next.emplace(Key(moved), static_cast<uint8_t>(gap)).second) queue.emplace_back(moved, to);
            }
        }
        return next;
    }();
    return table;
}

bool PlayJigsaw(AutoplayInput& input, Eng::Node* root) {
    Eng::Node* grid = FindDeep(root, "PanelGrid");
    if (!Shown(grid) || grid->ChildCount() != 9) return false;
    Board board{};
    for (int k = 0; k < 9; ++k) {
        const std::string& name = grid->Child(k)->Name();
        if (name.size() != 1 || name[0] < '0' || name[0] > '8') return false;
        board[k] = static_cast<uint8_t>(name[0] - '0');
    }
    const auto& table = NextTap();
    auto it = table.find(Key(board));
    if (it == table.end() || it->second == 255) return false;
    return input.Tap(grid->Child(it->second));
}

}  // namespace

void RegisterJigsawPlayers() {
    RegisterPanelPlayer("UIJigsawPanel", PlayJigsaw);
}

}  // namespace Qel
