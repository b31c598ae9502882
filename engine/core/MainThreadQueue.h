// Eng::MainThreadQueue: work handed to the main thread (worker results, SDK callbacks).
// Post from any thread; the frame loop drains it once per frame on the main thread.
#pragma once

#include <functional>

namespace Eng {

class MainThreadQueue {
public:
    // Queues `fn` to run on the main thread at the next Drain. Any thread.
    static void Post(std::function<void()> fn);
    // Runs what was queued when the call started (work posted meanwhile waits for the next
    // Drain, so a job that re-posts itself cannot stall the frame). Returns how many ran.
    static int Drain();
    static int Pending();
    // The headless frame's wait: blocks until something is queued, or until the shared
    // thread pool is idle with nothing queued (nothing more can arrive from it), or until
    // `seconds` of wall time passed. True unless it gave up at the cap.
    static bool WaitNonEmptyOrIdle(double seconds);
    // Wakes threads blocked in WaitNonEmptyOrIdle so they re-check (the pool calls it when
    // a job finishes).
    static void NotifyWaiters();
    // Drops everything queued without running it (tests, shutdown).
    static void Clear();
};

}  // namespace Eng
