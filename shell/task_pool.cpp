#include "shell/task_pool.hpp"

namespace shell {

TaskPool::TaskPool(std::size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void TaskPool::submit(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    // A queued item waits only when every thread is busy and the cap is reached.
    if (idle_ >= queue_.size() || threads_.size() >= max_threads_) {
        wake_.notify_one();
        return;
    }
    threads_.emplace_back([this] { work_loop(); });
}

std::size_t TaskPool::threads() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void TaskPool::work_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;  // stopping, nothing left to run
        auto work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // A task that throws must not take the pool's thread with it.
        try {
            work();
        } catch (...) {
        }
        work = nullptr;
        lock.lock();
    }
}

}  // namespace shell
