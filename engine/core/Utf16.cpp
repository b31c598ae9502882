// UTF-8 decoding with U+FFFD replacement and UTF-16 counting.
#include "engine/core/Utf16.h"

#include <algorithm>

namespace Eng {

namespace {
// Converts between UTF-8 and UTF-16 and measures UTF-8 text in UTF-16 units. The functions that
// take whole UTF-8 text loop over DecodeUtf8, which moves the byte position forward by at least
// one on each call, so the loops end. Those that produce UTF-8 write through AppendUtf8. Bad input
// turns into U+FFFD instead of an error, and no state is kept between calls.
constexpr char32_t REPLACEMENT = 0xFFFD;

int UnitsOf(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}
}  // namespace

// Reads s[pos] unchecked, so pos must be below s.size(). The lead byte gives the number of
// continuation bytes, and each of those adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D and moves
// pos by 3.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra;
    char32_t cp;
    char32_t minimum;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        ++pos;  // continuation byte without a lead, or a lead that can never be valid
        return REPLACEMENT;
    }
    for (int i = 1; i <= extra; ++i) {
        if (pos + i >= s.size() || (byte(pos + i) & 0xC0) != 0x80) {
            ++pos;  // truncated sequence: only the lead byte is replaced
            return REPLACEMENT;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Well-formed bytes can still hold a forbidden value: ED A0 80 decodes to 0xD800. Only the
    // lead is skipped, so the two bytes after it are read as bad ones too and the sequence yields
    // three U+FFFD.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;  // overlong form, beyond Unicode, or an encoded surrogate
        return REPLACEMENT;
    }
    pos += extra + 1;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int Utf16Length(std::string_view utf8) {
    int units = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const unsigned char b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {  // ASCII fast path
            ++pos;
            ++units;
            continue;
        }
        units += UnitsOf(DecodeUtf8(utf8, pos));
    }
    return units;
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: one to three bytes give one unit and four bytes give two.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = DecodeUtf8(utf8, pos);
        if (cp >= 0x10000) {
            // For U+1F600, v is 0xF600, which gives the pair 0xD83D, 0xDE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else {
            AppendUtf8(out, u);  // a lone surrogate turns into U+FFFD inside AppendUtf8
        }
    }
    return out;
}

// Walks whole characters and compares their unit ranges with [start, end). In "a", U+1F600, "b"
// with start 2 and count 2, the middle character covers [1, 3) and is cut, so the result is U+FFFD
// followed by "b".
std::string Utf16Substr(std::string_view utf8, int start, int count) {
    start = std::max(start, 0);
    std::string out;
    if (count == 0) return out;
    // 64-bit arithmetic keeps start + count from overflowing int; the huge value stands for "to
    // the end".
    const long long end = count < 0 ? (1LL << 62) : static_cast<long long>(start) + count;
    long long unit = 0;  // UTF-16 index of the character at `pos`
    size_t pos = 0;
    while (pos < utf8.size() && unit < end) {
        const char32_t cp = DecodeUtf8(utf8, pos);
        const int units = UnitsOf(cp);
        const long long first = unit, last = unit + units;  // [first, last) of this character
        unit = last;
        if (last <= start) continue;
        if (first >= start && last <= end) {
            AppendUtf8(out, cp);
        } else {
            AppendUtf8(out, REPLACEMENT);  // only one half of a pair is inside the range
        }
    }
    return out;
}

// In "a", U+1F600, "b", index 2 falls inside the pair and gives byte 1, while index 3 gives byte
// 5.
size_t Utf16ToByteOffset(std::string_view utf8, int index) {
    if (index <= 0) return 0;
    long long unit = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t here = pos;
        const int units = UnitsOf(DecodeUtf8(utf8, pos));
        if (unit + units > index) return here;
        unit += units;
        if (unit == index) return pos;
    }
    return utf8.size();
}

std::string SanitizeUtf8(std::string_view utf8) {
    std::string out;
    // Only a starting size: a bad byte grows to the three bytes of U+FFFD.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) AppendUtf8(out, DecodeUtf8(utf8, pos));
    return out;
}

}  // namespace Eng
