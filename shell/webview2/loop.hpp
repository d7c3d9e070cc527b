#pragma once

#include <windows.h>

#include <functional>
#include <source_location>
#include <type_traits>
#include <utility>

#include "lib/result.hpp"
#include "shell/tasks.hpp"

namespace shell::webview2 {

// The thread that runs the Win32 message loop (a COM single-threaded apartment): every window and WebView2
// call happens there. Opens the hidden message window through which other threads post work.
lib::Status start_loop_thread();
bool on_loop_thread();
// Ends the process with the caller's place when called off the loop: a window or WebView2 call from another
// thread would break the apartment's rules without a sign. Active in every build, as the check is one load.
void assert_on_loop(std::source_location where = std::source_location::current());

// Queues work on the loop; safe from any thread, never runs the work before returning. Work posted once the
// loop has ended is dropped.
void post(std::function<void()> work);

// Runs work on the loop and waits for its result; runs it at once when called on the loop. Work that gives a
// Result answers that Result, any other its value as one; a failure to run it is a failure too.
template <class F>
WorkResult<F> on_loop(F work) {
    if (on_loop_thread()) return result_of(work);
    return post_and_wait([](std::function<void()> job) { post(std::move(job)); }, std::move(work));
}

// What the loop asks of a window for every key message before it is translated and dispatched; true when
// the key was taken there.
using KeyFilter = std::function<bool(MSG&)>;
void set_key_filter(KeyFilter filter);

// Runs the loop on its thread until `done` holds (checked after each message) or the loop is asked to quit;
// false in the latter case, with the quit kept for the outer loop.
bool pump_until(const std::function<bool()>& done);
// Runs the loop until quit() is called.
void run_loop();
// Ends run_loop (from the loop's thread).
void quit_loop();

}  // namespace shell::webview2
