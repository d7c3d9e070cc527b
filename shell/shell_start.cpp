/*
 * Start steps shared by every backend: state and plugins before the loop runs, the set-up hook on
 * it, and the choice of the web view's data folder.
 */
#include "shell/shell_start.hpp"

#include <cstdio>

namespace shell {

lib::Status start_plugins(App& app, const RunConfig& config) {
    if (config.manage_state) config.manage_state(app);
    for (const auto& plugin : config.plugins) {
        // A plugin without init is skipped. The first failure stops the rest, giving for example
        // "plugin store: disk full".
        if (!plugin.init) continue;
        if (auto status = plugin.init(app); !status) return lib::fail("plugin " + plugin.name + ": " + status.error());
    }
    return {};
}

void run_setup(App& app, const RunConfig& config) {
    if (!config.setup) return;
    if (auto status = config.setup(app); !status) {
        std::fprintf(stderr, "Failed to setup app: %s\n", status.error().c_str());
        app.exit(101);
    }
}

std::optional<std::filesystem::path> web_view_data_folder(const WindowOptions& options, const Paths& paths) {
    if (options.data_folder) return *options.data_folder;
    auto local = paths.local_dir();
    if (!local) return std::nullopt;
    return *local;
}

}  // namespace shell
