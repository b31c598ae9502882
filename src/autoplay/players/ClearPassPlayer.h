// The autoplay's players of the clear and the pass puzzle.
#pragma once

#include <string>
#include <vector>

namespace Qel {

// Registers the players of "UIClearPanel" and "UIPassPanel".
void RegisterClearPassPlayers();

// The codes of `length` characters a player would try after reading `texts`: runs of
// exactly that many digits, and month-day dates ("十二月十七日", "12月17日") written as MMDD,
// in the order they appear.
std::vector<std::string> CodeCandidates(const std::vector<std::string>& texts, int length);

}  // namespace Qel
