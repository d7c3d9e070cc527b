#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.hpp"

namespace pelorant {

// Whether the main window may go to `url`: the local screen when the client itself loads it (`by_client`), a
// few pages the web view makes itself, and the origin of the chosen server; everything else is refused.
bool navigation_allowed(std::string_view url, bool by_client, const std::optional<std::string>& server);

// The main window's navigation hook: judges the navigation with the server address in use at this moment; the
// local screen never shows in a frame.
bool on_navigation(shell::App& app, const shell::Navigation& navigation);

}  // namespace pelorant
