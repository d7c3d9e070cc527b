#pragma once

#include <optional>
#include <string>

#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/page_call.hpp"
#include "shell/window.hpp"

namespace pelorant {

// The bodies of the seven commands that run as tasks. Each gives its success value or its failure value,
// both JSON; the dispatcher reads their arguments and answers the page.
using CommandResult = lib::Result<shell::Json, shell::Json>;

CommandResult find_server(shell::App& app);
CommandResult save_server(shell::App& app, std::string address);
CommandResult check_update(shell::App& app);
CommandResult install_update(shell::App& app);
CommandResult quit_app(shell::App& app, std::optional<std::string> password);
CommandResult toggle_fullscreen(shell::App& app, shell::Window& window, std::optional<std::string> password);
CommandResult change_server(shell::App& app, std::optional<std::string> password);

}  // namespace pelorant
