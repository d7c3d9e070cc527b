/*
 * Records the loop's thread, checks calls against it, and queues work as idle sources of GLib's
 * default main context.
 */
#include "shell/gtk/loop.hpp"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace shell::gtk {

namespace {

// A default-constructed id matches no running thread until mark_loop_thread stores one.
std::atomic<std::thread::id> loop_thread;

gboolean run_posted(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_loop_thread() { loop_thread = std::this_thread::get_id(); }

bool on_loop_thread() { return loop_thread.load() == std::this_thread::get_id(); }

void assert_on_loop(std::source_location where) {
    if (on_loop_thread()) return;
    std::fprintf(stderr, "%s:%u: %s called off the GTK loop\n", where.file_name(), static_cast<unsigned>(where.line()),
                 where.function_name());
    std::abort();
}

void post(std::function<void()> work) {
    // The heap copy runs once, as run_posted removes its source, and free_posted deletes it when
    // the source goes, whether it ran or not.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)), free_posted);
}

}  // namespace shell::gtk
