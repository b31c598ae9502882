// Small text helpers shared by the engine, the server and the tools (one home each).
#pragma once

#include <string_view>

namespace Eng {

// `s` without the blanks (space, tab) and line ends (CR, LF) at either end.
std::string_view Trim(std::string_view s);

}  // namespace Eng
