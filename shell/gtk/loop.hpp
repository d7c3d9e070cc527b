#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace shell::gtk {

// The thread that runs GTK's loop: every GTK and WebKit call happens there.
void mark_loop_thread();
bool on_loop_thread();

// Queues work on the loop; safe from any thread, never runs the work before returning.
void post(std::function<void()> work);

// Runs work on the loop and waits for its result; runs it at once when called on the loop.
template <class F>
auto on_loop(F work) -> std::invoke_result_t<F> {
    using T = std::invoke_result_t<F>;
    if (on_loop_thread()) return work();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    post([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<T>) {
            work();
            promise->set_value();
        } else {
            promise->set_value(work());
        }
    });
    return future.get();
}

}  // namespace shell::gtk
