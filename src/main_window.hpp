#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/window_settings.hpp"
#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/paths.hpp"
#include "shell/window.hpp"

namespace pelorant {

// The shell's window options for the window settings of the configuration.
shell::WindowOptions window_options(const WindowSettings& settings, const shell::Paths& paths);

// What runs beside the main window for the life of the process: the connection watch on a thread of its own,
// and the web process recovery for the window with its start page. A start fails with the system's reason.
struct WindowWatchers {
    std::function<lib::Status(shell::App&)> connection_watch;
    std::function<lib::Status(shell::App&, shell::Window&, std::string start_page)> web_process_recovery;
};

// The running client's: start_connection_watch with its pause, and start_web_process_recovery.
WindowWatchers client_window_watchers();

// Builds the main window with its page script and hooks, then starts the web process recovery and the
// connection watch. Fails with the shell's error when the window cannot be built; ends the process with 101
// when a watcher cannot start.
lib::Status setup_main_window(shell::App& app, const WindowSettings& settings, const WindowWatchers& watchers);

// Every page that has finished loading gets the keyboard focus; at every report the window follows the kiosk
// lock onto every desktop or back onto one.
void on_page_load(shell::Window& window, const shell::PageLoad& load);

// A second start brings the running client's window forward; its arguments and folder change nothing.
void on_second_instance(shell::App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace pelorant
