// RunPieces: runs `work(k)` for k in [0, count) on count threads, the caller's thread taking
// piece 0. Pieces no thread could be started for run on the caller's thread, so the work is
// always done. For large texts split into independent pieces (decoding, scanning).
// PieceThreads: how many threads such work uses.
#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace Qel {

constexpr unsigned MAX_PIECE_THREADS = 8;

// The CPUs the calling thread may run on, 1 to MAX_PIECE_THREADS. A process limited to
// fewer cores (taskset, a container's CPU set) starts no more threads than it has cores.
inline unsigned PieceThreads() {
    unsigned cpus = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::clamp(cpus, 1u, MAX_PIECE_THREADS);
}

template <class F>
void RunPieces(unsigned count, F work) {
    std::vector<std::thread> pool;
    unsigned started = 1;
    for (unsigned k = 1; k < count; ++k, ++started) {
        try {
            pool.emplace_back(work, k);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0);
    for (unsigned k = started; k < count; ++k) work(k);  // pieces no thread could take
    for (auto& t : pool) t.join();
}

}  // namespace Qel
