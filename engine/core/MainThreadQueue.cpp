// The locked queue of main-thread work and the wait the headless frame uses.
#include "engine/core/MainThreadQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"

namespace Eng {

namespace {

struct Queue {
    std::mutex mutex;                         // guards items
    std::condition_variable changed;          // signalled on Post and when a worker finishes
    std::deque<std::function<void()>> items;  // posted, not yet run
};

Queue& Q() {
    static Queue* q = new Queue();  // leaked: workers may post during exit
    return *q;
}

}  // namespace

void MainThreadQueue::Post(std::function<void()> fn) {
    if (!fn) return;
    Queue& q = Q();
    {
        std::lock_guard lock(q.mutex);
        q.items.push_back(std::move(fn));
    }
    q.changed.notify_all();
}

int MainThreadQueue::Drain() {
    Queue& q = Q();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        batch.swap(q.items);
    }
    int ran = 0;
    for (auto& fn : batch) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception(e);
        } catch (...) {
            Log::Error("main-thread queue: a task threw a non-standard exception");
        }
        ++ran;
    }
    return ran;
}

int MainThreadQueue::Pending() {
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    return static_cast<int>(q.items.size());
}

bool MainThreadQueue::WaitNonEmptyOrIdle(double seconds) {
    using Clock = std::chrono::steady_clock;
    Queue& q = Q();
    ThreadPool& pool = ThreadPool::Instance();
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    std::unique_lock lock(q.mutex);
    while (true) {
        if (!q.items.empty()) return true;
        lock.unlock();
        const bool idle = pool.Pending() == 0;
        lock.lock();
        if (!q.items.empty()) return true;
        if (idle) return true;
        if (Clock::now() >= deadline) return false;
        // Short slices as well as the signal: other threads (SDK callbacks) post without
        // going through the pool, and a missed wake-up must not cost the whole cap.
        q.changed.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(2)));
    }
}

void MainThreadQueue::NotifyWaiters() {
    Q().changed.notify_all();
}

void MainThreadQueue::Clear() {
    Queue& q = Q();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(q.mutex);
        dropped.swap(q.items);
    }
}

}  // namespace Eng
