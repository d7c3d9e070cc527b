#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/tasks.hpp"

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

// The shell's task runtime: one pool for command tasks and one for blocking work, 256 threads each at most.
class ThreadTasks : public Tasks {
public:
    static constexpr std::size_t max_threads = 256;

    void spawn(std::function<void()> task) override { tasks_.submit(std::move(task)); }
    void spawn_blocking(std::function<void()> work) override { blocking_.submit(std::move(work)); }

private:
    TaskPool tasks_{max_threads};
    TaskPool blocking_{max_threads};
};

}  // namespace shell
