// Small text helpers shared by the engine, the server and the tools.
#include "engine/core/Strings.h"

#include "engine/core/Utf16.h"

namespace Eng {

// Strips blanks from text in two ways: Trim cuts ASCII blanks off both ends and returns a view
// into the caller's buffer, which must outlive it, while RemoveBlanks builds a new string from the
// code points that IsBlank rejects.
std::string_view Trim(std::string_view s) {
    constexpr std::string_view BLANKS = " \t\r\n";
    size_t b = s.find_first_not_of(BLANKS);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(BLANKS);
    return s.substr(b, e - b + 1);
}

bool IsBlank(char32_t cp) {
    if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680) return true;
    if (cp >= 0x2000 && cp <= 0x200A) return true;
    return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

std::string RemoveBlanks(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t start = pos;
        // Copies the source bytes, not the decoded value, so an invalid byte stays as it was.
        if (!IsBlank(DecodeUtf8(utf8, pos))) out.append(utf8.substr(start, pos - start));
    }
    return out;
}

}  // namespace Eng
