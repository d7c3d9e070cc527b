/*
 * Builds the client's fixed settings and looks up a component's settings by its name.
 */
#include "config/client_settings.hpp"

#include "config/update_settings.hpp"

namespace pelorant {

const nlohmann::ordered_json* ClientSettings::plugin_setting(std::string_view name) const {
    // The map's comparator is std::less<>, so find accepts the string_view directly without
    // building a string.
    auto found = plugin_settings.find(name);
    return found == plugin_settings.end() ? nullptr : &found->second;
}

ClientSettings make_client_settings() {
    ClientSettings settings;
    settings.identifier = std::string(client_identifier);
    settings.product_name = std::string(product_name);
    settings.window_list.push_back(client_window_settings());
    settings.page_script_api = true;
    settings.frontend_folder = "../ui";
    settings.packaging.package_icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.ico"};
    // The updater's entry replaces any earlier entry stored under that name.
    settings.plugin_settings.insert_or_assign("updater", make_update_settings());
    return settings;
}

}  // namespace pelorant
