/*
 * Checks shell::Timers, which is given a function that runs each task once it is due; both tests
 * pass one that calls the task at once. The first test sets three delays and waits on a promise
 * for all of them. The second destroys the timers while a task is still pending.
 */
#include "shell/timers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Real time, one-sided: a timer may start late on a loaded machine, never early.
TEST(Timers, HandsEachTaskOnNoEarlierThanItsDelayInTheOrderTheyAreDue) {
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> all_done;
    // The runner invokes each task directly, so the callbacks run wherever Timers hands them over;
    // mutex guards elapsed and order against the reads at the end of the test.
    shell::Timers timers([&](std::function<void()> task) { task(); });
    const auto start = shell::Timers::Clock::now();
    std::vector<shell::Timers::Clock::duration> elapsed(3);
    auto timer = [&](int index) {
        return [&, index] {
            std::lock_guard lock(mutex);
            elapsed[index] = shell::Timers::Clock::now() - start;
            order.push_back(index);
            // The promise may be set only once, so it is set by the callback that adds the third
            // entry.
            if (order.size() == 3) all_done.set_value();
        };
    };
    timers.add(300ms, timer(0));
    timers.add(100ms, timer(1));
    timers.add(100ms, timer(2));
    ASSERT_EQ(all_done.get_future().wait_for(30s), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0})) << "earliest first; equal times in the order they were set";
    EXPECT_GE(elapsed[0], 300ms);
    EXPECT_GE(elapsed[1], 100ms);
    EXPECT_GE(elapsed[2], 100ms);
}

TEST(Timers, DropsWhatIsStillPendingAtTheEnd) {
    auto owned = std::make_shared<int>(0);
    bool ran = false;
    {
        shell::Timers timers([&](std::function<void()> task) { task(); });
        timers.add(1h, [owned, &ran] { ran = true; });
        // There are two owners here: owned itself, and the copy captured by the pending task.
        EXPECT_EQ(owned.use_count(), 2);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(owned.use_count(), 1) << "the dropped task is released, which its owner can notice";
}

}  // namespace
