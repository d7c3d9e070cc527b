#pragma once

#include <functional>
#include <memory>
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

// How a body that waits gives its result: once, when the wait is over, from a task of its own. No thread waits
// meanwhile, neither the command's nor a blocking one, except a probe's own.
using CommandAnswer = std::function<void(CommandResult)>;

void find_server(shell::App& app, CommandAnswer answer);
void save_server(shell::App& app, std::string address, CommandAnswer answer);
void check_update(shell::App& app, CommandAnswer answer);
void install_update(shell::App& app, CommandAnswer answer);
void quit_app(shell::App& app, std::optional<std::string> password, CommandAnswer answer);
void toggle_fullscreen(shell::App& app, std::shared_ptr<shell::Window> window, std::optional<std::string> password,
                       CommandAnswer answer);
void change_server(shell::App& app, std::optional<std::string> password, CommandAnswer answer);

}  // namespace pelorant
