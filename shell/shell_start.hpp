#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/run.hpp"

namespace shell {

// The first steps of every backend's start: the managed state, then the plugins in order; a plugin's failure
// is the start's, with the plugin's name.
lib::Status start_plugins(App& app, const RunConfig& config);

// The set-up step that the backend runs once on its loop: a failure is written to the error output and ends
// the process with 101.
void run_setup(App& app, const RunConfig& config);

// Where a web view keeps its data: the folder the options name, else the per-user local folder; nothing when
// neither is known.
std::optional<std::filesystem::path> web_view_data_folder(const WindowOptions& options, const Paths& paths);

}  // namespace shell
