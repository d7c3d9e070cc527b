#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/window_settings.hpp"

namespace pelorant {

// The application identifier: it names the per-user folders and keys the single-instance guard.
inline constexpr std::string_view client_identifier = "es.pelorant.desktop";
inline constexpr std::string_view product_name = "Pelorant";

// A content security policy: one policy text, or each directive with its sources.
using PagePolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>, std::less<>>>;

struct LocalFileProtocol {
    bool enabled = false;
    std::vector<std::filesystem::path> scope;
};

// Pages talk to the shell directly, or through an isolation page served from a folder.
struct PlainIsolation {};
struct IsolatedPages {
    std::filesystem::path folder;
};
using IsolationMode = std::variant<PlainIsolation, IsolatedPages>;

struct SecuritySettings {
    std::optional<PagePolicy> page_policy;
    std::optional<PagePolicy> dev_page_policy;
    bool lock_object_prototype = false;
    // A flag, or the policy directives to keep as written.
    std::variant<bool, std::vector<std::string>> keep_page_policy = false;
    LocalFileProtocol local_file_protocol;
    IsolationMode isolation_mode = PlainIsolation{};
    // Identifiers of the capabilities declared with the settings.
    std::vector<std::string> declared_grants;
    std::optional<std::map<std::string, std::string, std::less<>>> extra_headers;
};

struct PackagingSettings {
    std::vector<std::string> package_icons;
};

// Settings of the shell's components by component name; keys compare byte by byte.
using PluginSettings = std::map<std::string, nlohmann::ordered_json, std::less<>>;

struct ClientSettings {
    std::string identifier;
    std::optional<std::string> product_name;
    std::vector<WindowSettings> window_list;
    SecuritySettings security;
    // The tray icon's image; the client has no tray icon.
    std::optional<std::filesystem::path> tray_icon;
    bool page_script_api = false;
    bool private_platform_api = false;
    bool linux_app_id = false;
    std::string frontend_folder;
    PackagingSettings packaging;
    PluginSettings plugin_settings;

    // The settings stored under a component's name, or nullptr.
    const nlohmann::ordered_json* plugin_setting(std::string_view name) const;
};

ClientSettings make_client_settings();

}  // namespace pelorant
