#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/image.hpp"
#include "shell/page_call.hpp"
#include "shell/stored_files.hpp"

namespace shell {

// A component set up while the shell starts; a failure makes the start fail with the plugin's name.
struct Plugin {
    std::string name;
    std::function<lib::Status(App&)> init;
};

// Everything the shell needs to run the client. The shell knows nothing of the client's commands: every
// page call goes to `on_page_call`.
struct RunConfig {
    std::string identifier;
    std::shared_ptr<const StoredFiles> stored_files;
    // Added to every document of every web view, in this order.
    std::vector<std::string> page_scripts;
    std::optional<RgbaImage> default_icon;
    // Created anew at every start; the page-script API carries it with every call.
    std::string invoke_key;
    std::vector<Plugin> plugins;
    // Registers managed state before anything else runs.
    std::function<void(App&)> manage_state;
    std::function<void(App&, PageCall)> on_page_call;
    // Runs once on the event loop once it has started; an error ends the process with 101.
    std::function<lib::Status(App&)> setup;
    // Setting it turns the single-instance guard on: a second start hands its arguments and working folder over
    // (this runs on the event loop of the running client) and ends with exit code 0.
    std::function<void(App&, std::vector<std::string> args, std::string cwd)> on_second_instance;
};

// Runs the event loop. Returns only when the shell could not start, with the reason ("cannot open display",
// "plugin <name>: <error>", a single-instance failure); otherwise the process ends when the loop does, with the
// code given to App::exit (0 when the last window closed; 101 after "Failed to setup app: <error>").
lib::Status run(RunConfig config);

}  // namespace shell
