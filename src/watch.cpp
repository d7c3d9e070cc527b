#include "src/watch.hpp"

#include <limits>
#include <system_error>
#include <thread>

#include "lib/http/http.hpp"
#include "lib/os/os_error.hpp"
#include "lib/url/url.hpp"
#include "src/net.hpp"
#include "src/search.hpp"

namespace pelorant {
lib::Status start_connection_watch(shell::App& app, std::chrono::milliseconds pause) {
    try {
        std::thread(connection_watch, std::ref(app), pause).detach();
    } catch (const std::system_error& error) {
        return lib::fail(lib::os::error_text(error.code().value()));
    }
    return {};
}

void connection_watch(shell::App& app, std::chrono::milliseconds pause) {
    // The watch starts while the window loads the local screen: it opens the HTTP library then, off the path of
    // the window, before the local screen's first search needs it.
    lib::http::open_library();
    int fails = 0;
    for (;;) {
        std::this_thread::sleep_for(pause);
        watch_step(app, fails);
    }
}

void watch_step(shell::App& app, int& fails) {
    // The address is copied out of Net: no lock is held during the probe.
    auto net = app.state<Net>();
    const auto server = net ? net->chosen_server() : std::nullopt;
    if (!server || ping_server(*server)) {
        fails = 0;
        return;
    }
    if (fails < std::numeric_limits<int>::max()) ++fails;
    // Below the threshold the window is not looked at: reading it waits for the GTK loop.
    if (fails < watch_threshold) return;

    auto window = app.window(shell::main_window_label);
    if (!window) return;
    const auto url = window->url();
    if (!url) return;
    // The error page keeps the address that failed, which may well be a play page's.
    const auto error_page = window->shows_error_page();
    if (!error_page) return;
    if (!*error_page) {
        if (!lib::url::parse(*url) || is_local_origin(*url) || is_play_page(*url)) return;
    }
    show_local_screen(app, lost_connection_query, true);
}

}  // namespace pelorant
