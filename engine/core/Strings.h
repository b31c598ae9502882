// Small text helpers shared by the engine, the server and the tools (one home each).
#pragma once

#include <string>
#include <string_view>

namespace Eng {

// `s` without the blanks (space, tab) and line ends (CR, LF) at either end.
std::string_view Trim(std::string_view s);

// True for a blank code point: Unicode white space (ASCII blanks and line ends, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) and U+FEFF.
bool IsBlank(char32_t cp);
// The UTF-8 text with every blank code point removed (invalid bytes are kept as they are).
std::string RemoveBlanks(std::string_view utf8);

}  // namespace Eng
