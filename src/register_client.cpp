#include "src/register_client.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>
#include <utility>

#include "config/update_settings.hpp"
#include "lib/url.hpp"
#include "src/dispatcher.hpp"
#include "src/main_window.hpp"
#include "src/net.hpp"

namespace pelorant {

namespace {

shell::Plugin updater_plugin(std::shared_ptr<const ClientSetup> client) {
    return {"updater", [client](shell::App& app) -> lib::Status {
                auto config = read_update_settings(client->settings.plugin_setting("updater"));
                if (!config) return lib::fail(std::move(config).error());
                app.manage(std::make_shared<UpdaterConfig>(std::move(config).value()));
                return {};
            }};
}

// The grants of the client's commands, all for the window "main": the first six from the local screen only, the
// last four also from any http or https page.
constexpr std::string_view local_only_commands[] = {"app_version",    "check_update", "find_server",
                                                    "install_update", "is_shared",    "save_server"};
constexpr std::string_view any_page_commands[] = {"change_server", "kiosk_active", "quit_app", "toggle_fullscreen"};

bool listed(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool granted(const shell::PageCall& call) {
    if (call.window_label != "main") return false;
    if (is_local_origin(call.page_url))
        return listed(local_only_commands, call.command) || listed(any_page_commands, call.command);
    auto page = lib::url::parse(call.page_url);
    if (!page || (page->scheme != "http" && page->scheme != "https")) return false;
    return listed(any_page_commands, call.command);
}

bool same_key(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

shell::RunConfig register_client(std::shared_ptr<const ClientSetup> client, std::string invoke_key) {
    shell::RunConfig config;
    config.invoke_key = invoke_key;
    config.plugins.push_back(updater_plugin(client));
    config.on_second_instance = [](shell::App& app, std::vector<std::string> args, std::string cwd) {
        on_second_instance(app, args, cwd);
    };
    config.manage_state = [](shell::App& app) { app.manage(std::make_shared<Net>()); };
    config.setup = [client](shell::App& app) -> lib::Status {
        const auto& windows = client->settings.window_list;
        if (windows.empty()) return lib::fail("the configuration has no window");
        return setup_main_window(app, windows.front());
    };
    config.on_page_call = [key = std::move(invoke_key)](shell::App& app, shell::PageCall call) {
        pass_page_call(app, call, key);
    };
    return config;
}

void apply_client_setup(shell::RunConfig& config, const ClientSetup& client) {
    config.identifier = client.settings.identifier;
    config.stored_files = client.stored_files;
    config.page_scripts = client.page_scripts.value_or(std::vector<std::string>{});
    config.default_icon = client.default_window_icon;
}

void pass_page_call(shell::App& app, shell::PageCall& call, const std::string& invoke_key) {
    if (!same_key(call.invoke_key, invoke_key)) {
        std::fprintf(stderr, "dropped a page call with a wrong invoke key\n");
        return;
    }
    if (!granted(call)) {
        call.reply.fail("Command " + call.command + " not allowed by ACL");
        return;
    }
    if (!dispatch_command(app, call)) call.reply.fail("Command " + call.command + " not found");
}

}  // namespace pelorant
