// Small text helpers shared by the engine, the server and the tools.
#include "engine/core/Strings.h"

namespace Eng {

std::string_view Trim(std::string_view s) {
    constexpr std::string_view BLANKS = " \t\r\n";
    size_t b = s.find_first_not_of(BLANKS);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(BLANKS);
    return s.substr(b, e - b + 1);
}

}  // namespace Eng
