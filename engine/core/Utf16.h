// UTF-16 counting over UTF-8 strings: every text length, index and limit in the game counts
// UTF-16 code units (a Chinese character is 1, a character outside the BMP is 2).
// Invalid UTF-8 never fails: each bad byte reads as U+FFFD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Eng {

// Number of UTF-16 code units of the UTF-8 text.
int Utf16Length(std::string_view utf8);

// The text as UTF-16.
std::u16string ToUtf16(std::string_view utf8);

// UTF-16 back to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view utf16);

// `count` UTF-16 units from unit `start`, as UTF-8. Out-of-range values are clamped
// (negative start counts as 0, negative count means "to the end"). A cut through a
// surrogate pair leaves U+FFFD for the broken half.
std::string Utf16Substr(std::string_view utf8, int start, int count = -1);

// Byte offset in `utf8` where UTF-16 unit `index` begins (clamped to [0, size]). An index
// pointing at the second half of a pair gives the offset of that character.
size_t Utf16ToByteOffset(std::string_view utf8, int index);

// The text with every invalid byte replaced by U+FFFD (valid text comes back unchanged).
std::string SanitizeUtf8(std::string_view utf8);

// Decodes one code point at `pos` and advances it; a bad byte gives U+FFFD and advances by one.
char32_t DecodeUtf8(std::string_view utf8, size_t& pos);

// Appends the UTF-8 form of `cp` (surrogates and values above U+10FFFF become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace Eng
