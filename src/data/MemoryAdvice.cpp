// MemoryAdvice over madvise(MADV_HUGEPAGE).
#include "src/data/MemoryAdvice.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Qel {

void MemoryAdvice::PreferHugePages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!data || size < MIN_BYTES) return;
    constexpr std::uintptr_t HUGE = 2u << 20;
    auto from = (reinterpret_cast<std::uintptr_t>(data) + HUGE - 1) & ~(HUGE - 1);
    auto to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(HUGE - 1);
    // Only pages wholly inside the buffer: the advice must not reach a neighbour's memory.
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace Qel
