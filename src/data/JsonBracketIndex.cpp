// The bracket index of JSON texts: a 64-byte block scan (SSE2 or plain bytes) for quotes,
// backslashes and brackets, string state from the quote bits, pieces on threads (RunPieces).
#include "src/data/JsonBracketIndex.h"

#include <algorithm>
#include <thread>

#include "src/data/RunPieces.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qel {
namespace {

// The bytes of interest among the 64 at `q`, one bit each.
struct BlockMasks {
    uint64_t quote = 0;  // '"'
    uint64_t slash = 0;  // '\'
    uint64_t open = 0;   // '{' or '['
    uint64_t close = 0;  // '}' or ']'
};

inline BlockMasks ScanBlock(const char* q) {
    BlockMasks m;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), slash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    const __m128i openList = _mm_set1_epi8('['), closeList = _mm_set1_epi8(']');
    for (int i = 0; i < 4; ++i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
        auto bits = [&](__m128i hit) {
            return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * i);
        };
        m.quote |= bits(_mm_cmpeq_epi8(v, quote));
        m.slash |= bits(_mm_cmpeq_epi8(v, slash));
        m.open |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, openList)));
        m.close |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, closeList)));
    }
#else
    for (int i = 0; i < 64; ++i) {
        const uint64_t bit = 1ull << i;
        switch (q[i]) {
            case '"':
                m.quote |= bit;
                break;
            case '\\':
                m.slash |= bit;
                break;
            case '{':
            case '[':
                m.open |= bit;
                break;
            case '}':
            case ']':
                m.close |= bit;
                break;
            default:
                break;
        }
    }
#endif
    return m;
}

inline uint64_t PrefixXor(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

}  // namespace

// The offsets of all brackets outside strings, in text order, found by several threads on
// pieces of the text, 64 bytes at a time: quotes outside escapes give the bytes inside
// strings. A piece does not know whether it starts inside a string, so it keeps the brackets
// for both cases (the bytes inside strings under one guess are those outside under the
// other); the quote counts of the pieces before it then decide. An escape across a piece's
// start is seen from the backslashes just before it. The text must be padded by 64 bytes.
bool JsonBracketIndex::Build(const char* data, std::size_t size, std::vector<uint32_t>& out,
                             unsigned maxThreads, std::size_t pieceMin) {
    if (size >= (std::size_t{1} << 32)) return false;
    unsigned threads = std::min(PieceThreads(), std::max(1u, maxThreads));
    threads = static_cast<unsigned>(
        std::clamp<std::size_t>(size / std::max<std::size_t>(pieceMin, 64), 1, threads));
    const std::size_t piece = (size / threads + 63) / 64 * 64;
    const unsigned count = static_cast<unsigned>((size + piece - 1) / piece);
    struct Piece {
        std::vector<uint32_t> outside, inside;  // brackets if the piece starts outside / inside a string
        bool oddQuotes = false;                 // the piece flips the string state
    };
    std::vector<Piece> pieces(count);
    auto work = [&](unsigned k) {
        Piece& pc = pieces[k];
        const std::size_t from = k * piece, to = std::min(size, from + piece);
        std::size_t run = 0;
        while (run < from && data[from - 1 - run] == '\\') ++run;
        bool pendingEscape = run % 2 == 1, inString = false;
        uint64_t quotes = 0;
        for (std::size_t at = from; at < to; at += 64) {
            const char* block = data + at;
            const uint64_t valid = to - at >= 64 ? ~0ull : (1ull << (to - at)) - 1;
            const BlockMasks m = ScanBlock(block);
            uint64_t quote = m.quote & valid;
            uint64_t slash = m.slash & valid;
            uint64_t escaped = pendingEscape ? 1 : 0;
            pendingEscape = false;
            while (slash) {
                int i = __builtin_ctzll(slash);
                slash &= slash - 1;
                if ((escaped >> i) & 1) continue;  // an escaped backslash escapes nothing
                if (i == 63)
                    pendingEscape = true;
                else
                    escaped |= 1ull << (i + 1);
            }
            quote &= ~escaped;
            quotes += static_cast<uint64_t>(__builtin_popcountll(quote));
            uint64_t inside = PrefixXor(quote) ^ (inString ? ~0ull : 0);
            inString = (inside >> 63) & 1;
            const uint64_t brackets = (m.open | m.close) & valid;
            for (uint64_t b = brackets & ~inside; b; b &= b - 1)
                pc.outside.push_back(static_cast<uint32_t>(at + __builtin_ctzll(b)));
            for (uint64_t b = brackets & inside; b; b &= b - 1)
                pc.inside.push_back(static_cast<uint32_t>(at + __builtin_ctzll(b)));
        }
        pc.oddQuotes = quotes % 2 == 1;
    };
    RunPieces(count, work);
    bool inString = false;
    std::size_t total = 0;
    for (const auto& pc : pieces) total += std::max(pc.outside.size(), pc.inside.size());
    out.clear();
    out.reserve(total);
    for (const auto& pc : pieces) {
        const auto& chosen = inString ? pc.inside : pc.outside;
        out.insert(out.end(), chosen.begin(), chosen.end());
        inString ^= pc.oddQuotes;
    }
    return true;
}

bool JsonBracketIndex::Members(const char* data, const std::vector<uint32_t>& brackets, const char* from,
                               std::vector<std::pair<const char*, const char*>>& members,
                               const char*& listEnd) {
    long depth = 0;
    const char* memberStart = nullptr;
    auto it = std::lower_bound(brackets.begin(), brackets.end(), static_cast<uint32_t>(from - data));
    for (; it != brackets.end(); ++it) {
        const char* at = data + *it;
        if (*at == '{' || *at == '[') {
            if (depth++ == 0) memberStart = at;
        } else if (--depth == 0) {
            members.emplace_back(memberStart, at + 1);
        } else if (depth < 0) {
            listEnd = at;
            return true;
        }
    }
    return false;
}

}  // namespace Qel
