#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace shell {

// Timers on one thread of their own, started with the first timer: it sleeps until the next one is due and
// hands its task on, so a waiting task holds no thread. Timers still pending at the end are dropped unrun.
class Timers {
public:
    using Clock = std::chrono::steady_clock;
    using HandOn = std::function<void(std::function<void()>)>;

    explicit Timers(HandOn hand_on);
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // Hands `task` on once `delay` has passed. When the timers' thread cannot be started, `task` is dropped.
    void add(Clock::duration delay, std::function<void()> task);

private:
    void run();

    const HandOn hand_on_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Timers due at the same time keep the order in which they were set.
    std::multimap<Clock::time_point, std::function<void()>> due_;
    std::thread thread_;
    bool stopping_ = false;
};

}  // namespace shell
