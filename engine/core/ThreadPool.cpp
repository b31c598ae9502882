// Worker threads fed from one locked queue; a pending count tells the frame when they are idle.
#include "engine/core/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace Eng {

int ThreadPool::DefaultThreadCount() {
    const int hw = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, hw - 1);
}

ThreadPool& ThreadPool::Instance() {
    // Leaked: jobs may still be running when static destructors run at exit, and joining
    // there could deadlock against a job waiting for the main thread.
    static ThreadPool* pool = new ThreadPool(DefaultThreadCount());
    return *pool;
}

ThreadPool::ThreadPool(int threads) {
    threads = std::max(1, threads);
    mThreads.reserve(threads);
    for (int i = 0; i < threads; ++i) mThreads.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mMutex);
        mStop = true;
        mPending -= static_cast<int>(mQueue.size());
        mQueue.clear();
    }
    mWork.notify_all();
    for (std::thread& t : mThreads) t.join();
}

void ThreadPool::Submit(std::function<void()> job) {
    if (!job) return;
    {
        std::lock_guard lock(mMutex);
        if (mStop) return;
        mQueue.push_back(std::move(job));
        ++mPending;
    }
    mWork.notify_one();
}

int ThreadPool::Pending() const {
    std::lock_guard lock(mMutex);
    return mPending;
}

bool ThreadPool::WaitIdle(double seconds) {
    std::unique_lock lock(mMutex);
    if (mPending == 0) return true;
    if (seconds <= 0) return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds));
    return mIdle.wait_until(lock, deadline, [this] { return mPending == 0; });
}

void ThreadPool::WorkerLoop() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mMutex);
            mWork.wait(lock, [this] { return mStop || !mQueue.empty(); });
            if (mStop) return;
            job = std::move(mQueue.front());
            mQueue.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            Log::Exception(e);
        } catch (...) {
            Log::Error("thread pool: a job threw a non-standard exception");
        }
        job = nullptr;  // release captures before the job counts as finished
        {
            std::lock_guard lock(mMutex);
            --mPending;
        }
        // Whatever the job posted is already queued, so a waiter sees it once we are idle.
        mIdle.notify_all();
        MainThreadQueue::NotifyWaiters();
    }
}

}  // namespace Eng
