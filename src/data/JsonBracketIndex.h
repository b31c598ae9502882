// JsonBracketIndex: the offsets of every bracket outside strings in a JSON text, found 64
// bytes at a time (SSE2 compares where the target has them) on several threads, and the
// bracketed members of a list read off that index. RecordJson splits large package texts
// with it; nothing here checks the JSON, the parse of every span found does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Qel {

class JsonBracketIndex {
public:
    // Spare bytes the text must have after its data: blocks of 64 are read whole.
    static constexpr std::size_t PADDING = 64;
    // The offsets of all '{', '}', '[' and ']' outside strings, in text order, into `out`.
    // Pieces of at least `pieceMin` bytes go to up to `maxThreads` threads. False for a text
    // of 4 GB or more (offsets are 32-bit).
    static bool Build(const char* data, std::size_t size, std::vector<uint32_t>& out, unsigned maxThreads,
                      std::size_t pieceMin = std::size_t{1} << 20);
    // The bracketed members of a list whose items start at `from` (just after its "["): each
    // as [its opening bracket, just past its closing one], and the list's closing bracket in
    // `listEnd`. False when the list does not close.
    static bool Members(const char* data, const std::vector<uint32_t>& brackets, const char* from,
                        std::vector<std::pair<const char*, const char*>>& members, const char*& listEnd);
};

}  // namespace Qel
