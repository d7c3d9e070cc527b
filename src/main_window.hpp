#pragma once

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

// Builds the main window with its page script and hooks, then starts the connection watch. Fails with the
// shell's error when the window cannot be built; ends the process with 101 when the watch cannot start.
lib::Status setup_main_window(shell::App& app, const WindowSettings& settings);

// Every page that has finished loading gets the keyboard focus.
void on_page_load(shell::Window& window, const shell::PageLoad& load);

// A second start brings the running client's window forward; its arguments and folder change nothing.
void on_second_instance(shell::App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace pelorant
