#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "lib/result.hpp"

namespace shell {

// The task runtime: a pool for command tasks, a pool for blocking work and timers. None makes a caller wait
// for a free thread in normal use, and a timer holds no thread while it waits.
class Tasks {
public:
    virtual ~Tasks() = default;
    virtual void spawn(std::function<void()> task) = 0;
    virtual void spawn_blocking(std::function<void()> work) = 0;
    // Starts `task` as a command task once `delay` has passed.
    virtual void spawn_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// What work answers once it has been run elsewhere: its own Result when it gives one, else its value as a
// Result. The failure side then also carries the failure to run it.
template <class T>
struct WorkResultOf {
    using type = lib::Result<T>;
};
template <class T>
struct WorkResultOf<lib::Result<T>> {
    using type = lib::Result<T>;
};
template <class F>
using WorkResult = typename WorkResultOf<std::invoke_result_t<F&>>::type;

// Runs work and answers its result; an exception that it lets out becomes a failure here.
template <class F>
WorkResult<F> result_of(F& work) noexcept {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            work();
            return {};
        } else {
            return work();
        }
    } catch (const std::exception& error) {
        return lib::fail(std::string("the work failed: ") + error.what());
    } catch (...) {
        return lib::fail(std::string("the work failed"));
    }
}

// Calls `then` exactly once: with the result it is handed, or, when its last copy goes without that (work that
// a pool dropped unrun), with the failure `dropped`.
template <class R>
class Continuation {
public:
    Continuation(std::function<void(R)> then, std::string dropped)
        : state_(std::make_shared<State>(std::move(then), std::move(dropped))) {}

    void operator()(R result) const {
        if (auto then = state_->take()) then(std::move(result));
    }

private:
    struct State {
        State(std::function<void(R)> then, std::string dropped)
            : then_(std::move(then)), dropped_(std::move(dropped)) {}
        ~State() {
            if (!then_) return;
            try {
                then_(lib::fail(std::move(dropped_)));
            } catch (...) {
            }
        }
        std::function<void(R)> take() {
            std::lock_guard lock(mutex_);
            return std::exchange(then_, nullptr);
        }

        std::mutex mutex_;
        std::function<void(R)> then_;
        std::string dropped_;
    };

    std::shared_ptr<State> state_;
};

// Hands work to `post`, which runs it on another thread, and waits for its result. Only the work holds the
// way back, so work that is dropped ends the wait with a failure instead of leaving the caller waiting for ever.
template <class Post, class F>
WorkResult<F> post_and_wait(Post&& post, F work) {
    using R = WorkResult<F>;
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    Continuation<R> answer([promise](R result) { promise->set_value(std::move(result)); },
                           "the work was dropped before it ran");
    post([answer = std::move(answer), work = std::move(work)]() mutable { answer(result_of(work)); });
    return future.get();
}

// Runs blocking work on the blocking pool, then `then` with its result as a new command task. The calling task
// goes on (it usually ends), so no command thread waits while the work blocks. `then` runs exactly once: work
// that the runtime drops unrun gives it a failure.
template <class F>
void run_blocking(Tasks& tasks, F work, std::function<void(WorkResult<F>)> then) {
    using R = WorkResult<F>;
    Continuation<R> answer(std::move(then), "the blocking work did not run");
    tasks.spawn_blocking([&tasks, answer = std::move(answer), work = std::move(work)]() mutable {
        R result = result_of(work);
        tasks.spawn([answer, result = std::move(result)]() mutable { answer(std::move(result)); });
    });
}

// Runs `then` as a command task once `delay` has passed; nothing waits meanwhile. A timer that the runtime
// drops unrun gives `then` a failure when it is dropped.
inline void run_after(Tasks& tasks, std::chrono::milliseconds delay, std::function<void(lib::Status)> then) {
    Continuation<lib::Status> answer(std::move(then), "the timer did not run");
    tasks.spawn_after(delay, [answer = std::move(answer)] { answer({}); });
}

}  // namespace shell
