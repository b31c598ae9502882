// RunPieces: runs `work(k)` for k in [0, count) on count threads, the caller's thread taking
// piece 0. Pieces no thread could be started for run on the caller's thread, so the work is
// always done. For large texts split into independent pieces (decoding, scanning).
#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace Qel {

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
