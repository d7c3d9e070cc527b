/*
 * Starts the setup thread with pthreads so that its stack size can be set, names it, and joins it
 * before returning.
 */
#include <pthread.h>

#include "lib/os/os_error.hpp"
#include "src/setup_thread.hpp"

namespace pelorant {

namespace {

void* run_body(void* body) {
    pthread_setname_np(pthread_self(), setup_thread_name);
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace

lib::Status run_on_setup_thread(std::function<void()> body) {
    // std::thread cannot set the stack size; the build needs a large one.
    pthread_attr_t attributes;
    int code = pthread_attr_init(&attributes);
    if (code == 0) {
        code = pthread_attr_setstacksize(&attributes, setup_thread_stack_size);
        pthread_t thread;
        // The body's address is handed to the thread; it stays valid because the join below runs
        // before this function returns.
        if (code == 0) code = pthread_create(&thread, &attributes, run_body, &body);
        pthread_attr_destroy(&attributes);
        if (code == 0) pthread_join(thread, nullptr);
    }
    // The code holds the first step that failed, whether that was init, the stack size or create.
    if (code != 0) return lib::fail("unable to create thread with 8MiB stack: " + lib::os::error_text(code));
    return {};
}

}  // namespace pelorant
