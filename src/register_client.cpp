/*
 * Assembles the shell's run configuration for the client and copies the built setup's fields into
 * it. Each registered lambda captures the shared `ClientSetup` and reads it only when the shell
 * invokes it. Set-up opens the main window from the first configured window. Page calls pass
 * through `admit_page_call`: program commands reach `dispatch_command`, and module commands are
 * refused.
 */
#include "src/register_client.hpp"

#include <string_view>
#include <utility>

#include "config/access_check.hpp"
#include "config/update_settings.hpp"
#include "src/dispatcher.hpp"
#include "src/main_window.hpp"
#include "src/net.hpp"
#include "src/protect.hpp"

namespace pelorant {

namespace {

shell::Plugin updater_plugin(std::shared_ptr<const ClientSetup> client) {
    return {"updater", [client](shell::App& app) -> lib::Status {
                // Read when the shell starts the plugin. A settings error fails the plugin with
                // that error, and no `UpdaterConfig` is managed.
                auto config = read_update_settings(client->settings.plugin_setting("updater"));
                if (!config) return lib::fail(std::move(config).error());
                app.manage(std::make_shared<UpdaterConfig>(std::move(config).value()));
                return {};
            }};
}

}  // namespace

shell::RunConfig register_client(std::shared_ptr<const ClientSetup> client, std::string invoke_key,
                                 WindowWatchers watchers) {
    shell::RunConfig config;
    // Copied here because the page-call lambda below moves `invoke_key`; putting that move first
    // would leave this field with a moved-from value.
    config.invoke_key = invoke_key;
    config.plugins.push_back(updater_plugin(client));
    config.on_second_instance = [](shell::App& app, std::vector<std::string> args, std::string cwd) {
        on_second_instance(app, args, cwd);
    };
    config.manage_state = [](shell::App& app) {
        // One instance of each for the whole app; the password throttle counts wrong passwords
        // from every source together.
        app.manage(std::make_shared<Net>());
        app.manage(std::make_shared<PasswordThrottle>());
    };
    config.setup = [client, watchers = std::move(watchers)](shell::App& app) -> lib::Status {
        const auto& windows = client->settings.window_list;
        // Only the first configured window is used; an empty list fails set-up.
        if (windows.empty()) return lib::fail("the configuration has no window");
        return setup_main_window(app, windows.front(), watchers);
    };
    config.on_page_call = [client, key = std::move(invoke_key)](shell::App& app, shell::PageCall call) {
        handle_page_call(app, client->authority, key, std::move(call));
    };
    return config;
}

void apply_client_setup(shell::RunConfig& config, const ClientSetup& client) {
    config.identifier = client.settings.identifier;
    config.stored_files = client.stored_files;
    // Absent page scripts become an empty list.
    config.page_scripts = client.page_scripts.value_or(std::vector<std::string>{});
    config.default_icon = client.default_window_icon;
}

void handle_page_call(shell::App& app, const CommandAuthority& authority, std::string_view invoke_key,
                      shell::PageCall call) {
    auto program = [&app](AdmittedCall admitted) { return dispatch_command(app, std::move(admitted)); };
    // The client offers no module commands: an admitted module call is answered "not found".
    auto module = [](std::string, AdmittedCall) { return false; };
    admit_page_call(authority, invoke_key, std::move(call), program, module);
}

}  // namespace pelorant
