#include "src/main_window.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "src/exit_bar.hpp"
#include "src/kiosk_script.hpp"
#include "src/navigation.hpp"
#include "src/protect.hpp"
#include "src/watch.hpp"
#include "src/web_process_recovery.hpp"

namespace pelorant {

namespace {

// Fatal: other threads may already run, so the process ends without running destructors.
[[noreturn]] void spawn_failed(const std::string& reason) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", reason.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

}  // namespace

shell::WindowOptions window_options(const WindowSettings& settings, const shell::Paths& paths) {
    shell::WindowOptions options;
    options.label = settings.label;
    options.url = settings.url;
    options.title = settings.title;
    options.width = settings.width;
    options.height = settings.height;
    options.x = settings.x;
    options.y = settings.y;
    options.min_width = settings.min_width;
    options.min_height = settings.min_height;
    options.max_width = settings.max_width;
    options.max_height = settings.max_height;
    options.center = settings.center;
    options.resizable = settings.resizable;
    options.maximizable = settings.maximizable;
    options.minimizable = settings.minimizable;
    options.closable = settings.closable;
    options.fullscreen = settings.fullscreen;
    options.maximized = settings.maximized;
    options.focus = settings.focus;
    options.visible = settings.visible;
    options.decorations = settings.decorations;
    options.transparent = settings.transparent;
    options.pinned_above = settings.pinned_above;
    options.pinned_below = settings.pinned_below;
    options.hidden_from_taskbar = settings.hidden_from_taskbar;
    options.file_drop_events = settings.file_drop_events;
    options.form_autofill = settings.form_autofill;
    options.zoom_shortcuts = settings.zoom_shortcuts;
    options.incognito = settings.incognito;
    options.scripts_off = settings.scripts_off;
    options.devtools = settings.devtools;
    options.user_agent = settings.agent_string;
    options.proxy_address = settings.proxy_address;
    // The settings name the web view's data folder relative to the per-user local folder.
    if (settings.data_folder) {
        if (auto local = paths.local_dir()) options.data_folder = *local / *settings.data_folder;
    }
    return options;
}

WindowWatchers client_window_watchers() {
    return {[](shell::App& app) { return start_connection_watch(app, watch_pause); }, start_web_process_recovery};
}

lib::Status setup_main_window(shell::App& app, const WindowSettings& settings, const WindowWatchers& watchers) {
    auto builder = app.window_builder(window_options(settings, app.paths()));
    if (!builder) return lib::fail(std::move(builder).error());
    (*builder)->add_init_script(std::string(kiosk_script()));
    // The exit bar is the client's own, above the web view; the page load says which pages have it.
    auto bar_pages = std::make_shared<ExitBarPages>();
    (*builder)->on_page_load([&app, bar_pages](shell::Window& window, const shell::PageLoad& load) {
        on_page_load(window, load);
        bar_pages->on_page_load(app, window, load);
    });
    (*builder)->on_navigation([&app](const shell::Navigation& navigation) { return on_navigation(app, navigation); });
    // The keys and the close guard lead to the client's own password prompt, above whatever the page does.
    (*builder)->on_key([&app](shell::Window&, const shell::KeyPress& key) { return on_shortcut_key(app, key); });
    (*builder)->on_page_request(page_request_allowed);
    auto window = (*builder)->build();
    if (!window) return lib::fail(std::move(window).error());

    // The hook lives inside the window, so it holds the window weakly.
    std::weak_ptr<shell::Window> weak = *window;
    (void)(*window)->on_window_event([&app, weak](shell::WindowEvent& event) {
        if (auto held = weak.lock()) guard_window(app, *held, event);
    });

    // A web process that ends or hangs brings the window back to the local screen by itself.
    if (auto recovery = watchers.web_process_recovery(app, **window, settings.url); !recovery) {
        spawn_failed(recovery.error());
    }
    if (auto watch = watchers.connection_watch(app); !watch) spawn_failed(watch.error());
    return {};
}

void on_page_load(shell::Window& window, const shell::PageLoad& load) {
    if (load.kind == shell::PageLoad::Kind::Finished) (void)window.focus_webview();
}

void on_second_instance(shell::App& app, const std::vector<std::string>&, const std::string&) {
    auto window = app.window(shell::main_window_label);
    if (!window) return;
    (void)window->unminimize();
    (void)window->set_focus();
}

}  // namespace pelorant
