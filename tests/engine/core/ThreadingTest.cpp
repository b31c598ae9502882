// Worker pool and main-thread queue: the round trip a decode or digest job takes.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/ThreadPool.h"

namespace {

using namespace Eng;

TEST(Threading, WorkerResultComesBackThroughTheMainThreadQueue) {
    // The queue is static, so jobs left by another test would upset the exact counts below.
    MainThreadQueue::Clear();
    auto& pool = ThreadPool::Instance();
    EXPECT_GE(pool.ThreadCount(), 1);
    const std::thread::id mainId = std::this_thread::get_id();
    // Workers write this flag concurrently, so it is atomic. The result and the other flag are
    // plain because only drained callbacks touch them, on the main thread.
    std::atomic<bool> onWorker{false};
    int result = 0;
    bool ranOnMain = false;
    for (int i = 1; i <= 10; ++i) {
        // The index is copied because the loop moves on before the job runs. The rest is captured
        // by reference, so the jobs must finish before the test returns.
        pool.Submit([&, i] {
            if (std::this_thread::get_id() != mainId) onWorker = true;
            const int value = i * i;
            MainThreadQueue::Post([&, value] {
                result += value;
                ranOnMain = std::this_thread::get_id() == mainId;
            });
        });
    }
    // The headless frame's wait: returns once the workers are done and their results queued.
    EXPECT_TRUE(MainThreadQueue::WaitNonEmptyOrIdle(5));
    EXPECT_TRUE(pool.WaitIdle(5));
    EXPECT_EQ(pool.Pending(), 0);
    EXPECT_EQ(MainThreadQueue::Pending(), 10);
    EXPECT_EQ(result, 0) << "nothing runs before the drain";
    EXPECT_EQ(MainThreadQueue::Drain(), 10);
    // The sum of the squares 1 + 4 + 9 and so on up to 100.
    EXPECT_EQ(result, 385);
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(onWorker);
}

TEST(Threading, PendingCountsRunningJobsAndWaitIdleHonoursItsCap) {
    // Two workers: one is held by the spinning job, which leaves the other free for the job that
    // throws.
    ThreadPool pool(2);
    std::atomic<bool> release{false};
    pool.Submit([&] {
        while (!release) std::this_thread::yield();
    });
    pool.Submit([] { throw std::runtime_error("job failure is logged, not rethrown"); });
    // The spinning job cannot end yet, so the wait gives up after 0.05 s and returns false. That
    // job has left the queue but still counts as pending.
    EXPECT_FALSE(pool.WaitIdle(0.05));
    EXPECT_GE(pool.Pending(), 1);
    release = true;
    EXPECT_TRUE(pool.WaitIdle(5));
    EXPECT_EQ(pool.Pending(), 0);
}

TEST(Threading, DrainRunsOnlyWhatWasQueuedBeforeIt) {
    MainThreadQueue::Clear();
    int runs = 0;
    // The function captures itself by reference so that it can post itself again from inside its
    // own run.
    std::function<void()> again = [&] {
        ++runs;
        MainThreadQueue::Post(again);  // re-posting itself waits for the next drain
    };
    MainThreadQueue::Post(again);
    EXPECT_EQ(MainThreadQueue::Drain(), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(MainThreadQueue::Pending(), 1);
    // Drops the re-posted job, which refers to locals of this test.
    MainThreadQueue::Clear();
    EXPECT_TRUE(MainThreadQueue::WaitNonEmptyOrIdle(0.01));  // idle pool, nothing queued
}

}  // namespace
