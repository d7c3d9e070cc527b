#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/client_setup.hpp"
#include "shell/app.hpp"
#include "shell/page_call.hpp"
#include "shell/run.hpp"
#include "src/main_window.hpp"

namespace pelorant {

// The client's registrations with the shell, in this order: the update component, the single-instance
// guard's callback, the network state with the password throttle, the set-up step and the page-call handler. Nothing
// runs yet: they read `client` once the shell runs, by which time start-up has filled it in. The set-up step starts
// `watchers` beside the main window.
shell::RunConfig register_client(std::shared_ptr<const ClientSetup> client, std::string invoke_key,
                                 WindowWatchers watchers);

// What the shell takes from the built configuration.
void apply_client_setup(shell::RunConfig& config, const ClientSetup& client);

// Every page call passes the access check; an admitted program command goes to the dispatcher.
void handle_page_call(shell::App& app, const CommandAuthority& authority, std::string_view invoke_key,
                      shell::PageCall call);

}  // namespace pelorant
