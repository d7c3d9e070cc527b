#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/tasks.hpp"
#include "shell/timers.hpp"

namespace shell {

// A pool that starts a new thread whenever every thread is busy, up to a cap; past the cap, work queues.
// Threads stay once started: the pools live as long as the process.
class TaskPool {
public:
    explicit TaskPool(std::size_t max_threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void submit(std::function<void()> work);
    std::size_t threads() const;

private:
    void work_loop();

    const std::size_t max_threads_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// The shell's task runtime: one pool for command tasks and one for blocking work, 256 threads each at most,
// and timers whose tasks start on the command pool.
class ThreadTasks : public Tasks {
public:
    static constexpr std::size_t max_threads = 256;

    void spawn(std::function<void()> task) override { tasks_.submit(std::move(task)); }
    void spawn_blocking(std::function<void()> work) override { blocking_.submit(std::move(work)); }
    void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        timers_.add(delay, std::move(task));
    }

private:
    TaskPool tasks_{max_threads};
    TaskPool blocking_{max_threads};
    // Last, so that it goes first: its pending timers are dropped while the pools still run.
    Timers timers_{[this](std::function<void()> task) { tasks_.submit(std::move(task)); }};
};

}  // namespace shell
