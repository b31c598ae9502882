// Eng::TuneAllocator: the process's allocator settings, made once at start-up before any
// thread starts.
#pragma once

namespace Eng {

// Big blocks (decoded sounds and music, pictures) get pages of their own, given back to
// the system when freed. The C library otherwise raises its threshold for that after the
// first such block is freed, so later ones come from the heaps of the loader threads,
// where what is freed stays resident: memory grew from one playthrough to the next.
void TuneAllocator();

}  // namespace Eng
