// Eng::ThreadPool: worker threads for decoding, digests and extraction (hardware threads
// minus one, at least one). Jobs hand their results back through Eng::MainThreadQueue.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Eng {

class ThreadPool {
public:
    // The shared pool, started on first use.
    static ThreadPool& Instance();

    // A private pool of `threads` workers (at least one); the destructor finishes running
    // jobs, drops queued ones and joins.
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues a job; an exception escaping it is logged, never rethrown.
    void Submit(std::function<void()> job);
    // Jobs queued plus jobs running.
    int Pending() const;
    // Blocks until no job is pending or `seconds` of wall time passed; true when idle.
    bool WaitIdle(double seconds);
    int ThreadCount() const { return static_cast<int>(mThreads.size()); }

    // Hardware threads minus one, at least one.
    static int DefaultThreadCount();

private:
    void WorkerLoop();

    mutable std::mutex mMutex;                 // guards the queue, counters and stop flag
    std::condition_variable mWork;             // signalled when a job is queued or on stop
    std::condition_variable mIdle;             // signalled when a job finishes
    std::deque<std::function<void()>> mQueue;  // jobs not started yet
    int mPending = 0;                          // queued + running
    bool mStop = false;                        // set by the destructor
    std::vector<std::thread> mThreads;         // the workers
};

}  // namespace Eng
