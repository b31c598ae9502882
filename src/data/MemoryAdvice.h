// MemoryAdvice: asks the kernel to back a large buffer with huge pages before it is first
// written, so that filling a 20 MB package buffer costs a few faults instead of thousands.
#pragma once

#include <cstddef>

namespace Qel {

class MemoryAdvice {
public:
    // Buffers smaller than this are left alone (a huge page is 2 MB).
    static constexpr std::size_t MIN_BYTES = 4u << 20;

    // Advises huge pages for the whole 2 MB pages inside [data, data + size). Only a hint:
    // nothing changes when the system does not offer them.
    static void PreferHugePages(void* data, std::size_t size);
};

}  // namespace Qel
