/*
 * Keeps delayed tasks in a time-ordered queue shared by add and one lazily started thread under
 * one lock. The thread sleeps until the earliest due time, then hands each due task to hand_on_.
 */
#include "shell/timers.hpp"

#include <system_error>
#include <utility>

namespace shell {

Timers::Timers(HandOn hand_on) : hand_on_(std::move(hand_on)) {}

Timers::~Timers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Timers::add(Clock::duration delay, std::function<void()> task) {
    // The due time is taken before the lock, so waiting for the lock adds no delay.
    const auto due = Clock::now() + delay;
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // The task is dropped without being queued.
            return;
        }
    }
    due_.emplace(due, std::move(task));
    wake_.notify_one();
}

void Timers::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (due_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto next = due_.begin();
        if (Clock::now() < next->first) {
            // After any wake the loop looks again, since a stop or a new, earlier timer may have
            // come meanwhile.
            wake_.wait_until(lock, next->first);
            continue;
        }
        auto task = std::move(next->second);
        due_.erase(next);
        lock.unlock();
        // A task that cannot be handed on is dropped, which its owner notices.
        try {
            hand_on_(std::move(task));
        } catch (...) {
        }
        // A task left behind when hand_on_ threw is destroyed here, outside the lock.
        task = nullptr;
        lock.lock();
    }
}

}  // namespace shell
