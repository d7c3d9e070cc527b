/*
 * Checks that shell::TaskPool adds threads up to its cap for tasks that block, queues work beyond
 * the cap and survives a throwing task. It also checks that ThreadTasks hands run_blocking's value
 * to its callback and starts a spawn_after task no earlier than its delay.
 */
#include "shell/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// Every task waits until all of them run at once: that only ends when none waits for a free thread.
TEST(TaskPool, RunsSixtyFourBlockedTasksAtOnce) {
    // A cap of 256 lets the pool give each of the 64 blocked tasks a thread; if fewer ran, the
    // tasks could only finish through their 30-second timeouts.
    shell::TaskPool pool(256);
    std::mutex mutex;
    std::condition_variable all_started;
    int started = 0;
    std::atomic<int> finished{0};
    for (int i = 0; i < 64; ++i) {
        pool.submit([&] {
            std::unique_lock lock(mutex);
            ++started;
            all_started.notify_all();
            // Every task waits until all 64 have started, with a 30-second bound so a stalled pool
            // cannot hang the run forever.
            all_started.wait_for(lock, std::chrono::seconds(30), [&] { return started == 64; });
            ++finished;
        });
    }
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(all_started.wait_for(lock, std::chrono::seconds(30), [&] { return started == 64; }));
    }
    while (finished < 64) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // One thread per task at most: the pool must not exceed 64 threads here.
    EXPECT_LE(pool.threads(), 64u);
}

TEST(TaskPool, QueuesPastTheCapAndSurvivesAThrowingTask) {
    // With a cap of 2 most of the 21 tasks wait in the queue, and the throwing task must not stop
    // the rest.
    shell::TaskPool pool(2);
    std::atomic<int> done{0};
    pool.submit([] { throw 1; });
    for (int i = 0; i < 20; ++i) pool.submit([&] { ++done; });
    // Polls for up to about 30 seconds.
    for (int i = 0; i < 30000 && done < 20; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(done, 20);
    EXPECT_LE(pool.threads(), 2u);
}

TEST(ThreadTasks, RunBlockingHandsTheWorksValueToACommandTask) {
    shell::ThreadTasks tasks;
    std::promise<int> answer;
    auto future = answer.get_future();
    shell::run_blocking(
        tasks, [] { return 42; }, [&](lib::Result<int> result) { answer.set_value(result.value_or(0)); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(future.get(), 42);
}

TEST(ThreadTasks, StartsATimersTaskNoEarlierThanItsDelay) {
    shell::ThreadTasks tasks;
    std::promise<std::chrono::steady_clock::time_point> ran;
    auto future = ran.get_future();
    const auto start = std::chrono::steady_clock::now();
    tasks.spawn_after(std::chrono::milliseconds(200), [&] { ran.set_value(std::chrono::steady_clock::now()); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The delay is measured from before spawn_after was called.
    EXPECT_GE(future.get() - start, std::chrono::milliseconds(200));
}

}  // namespace
