#pragma once

#include <functional>
#include <source_location>
#include <type_traits>
#include <utility>

#include "shell/tasks.hpp"

namespace shell::gtk {

// The thread that runs GTK's loop: every GTK and WebKit call happens there.
void mark_loop_thread();
bool on_loop_thread();
// Ends the process with the caller's place when called off the loop: a GTK or WebKit call from another thread
// would corrupt their state without a sign. Active in every build, as the check is one atomic load.
void assert_on_loop(std::source_location where = std::source_location::current());

// Queues work on the loop; safe from any thread, never runs the work before returning.
void post(std::function<void()> work);

// Runs work on the loop and waits for its result; runs it at once when called on the loop. Work that gives a
// Result answers that Result, any other its value as one; a failure to run it is a failure too.
template <class F>
WorkResult<F> on_loop(F work) {
    if (on_loop_thread()) return result_of(work);
    return post_and_wait([](std::function<void()> job) { post(std::move(job)); }, std::move(work));
}

}  // namespace shell::gtk
