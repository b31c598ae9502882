// Allocator settings of the process (glibc's malloc; other C libraries keep their own).
#include "engine/core/Allocator.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace Eng {

void TuneAllocator() {
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD)
    // Blocks from 1 MiB on are mapped on their own. A fixed value also keeps the trim
    // threshold where it is, so a heap's free top goes back to the system as well.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace Eng
