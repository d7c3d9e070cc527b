#pragma once

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace shell {

// The task runtime: a pool for command tasks and a pool for blocking work. Neither makes a caller wait for
// a free thread in normal use.
class Tasks {
public:
    virtual ~Tasks() = default;
    virtual void spawn(std::function<void()> task) = 0;
    virtual void spawn_blocking(std::function<void()> work) = 0;
};

// Hands work to `post`, which runs it on another thread, and waits for its result. Only the work holds the
// promise, so work that is dropped or throws ends the wait with std::future_error instead of leaving the caller
// waiting for ever.
template <class Post, class F>
auto post_and_wait(Post&& post, F work) -> std::invoke_result_t<F> {
    using T = std::invoke_result_t<F>;
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    post([promise = std::move(promise), work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<T>) {
            work();
            promise->set_value();
        } else {
            promise->set_value(work());
        }
    });
    return future.get();
}

// Runs blocking work on the blocking pool and waits for its result; for use inside a command task.
template <class F>
auto run_blocking(Tasks& tasks, F work) -> std::invoke_result_t<F> {
    return post_and_wait([&tasks](std::function<void()> job) { tasks.spawn_blocking(std::move(job)); },
                         std::move(work));
}

}  // namespace shell
