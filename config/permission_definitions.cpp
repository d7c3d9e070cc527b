/*
 * Builds the catalogue of permissions that pages can be granted, keyed by group name. Through
 * group_of, each group's command list turns into one allow- and one deny- permission per command,
 * keyed by identifier, plus an optional default set of allow- identifiers. The core group holds no
 * permissions and only names the nine shell modules' default sets. Both the default set members
 * and the permission keys are formed by permission_identifier, so the two match.
 */
#include "config/permission_definitions.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace pelorant {
namespace {

// Describes one group before it becomes permissions: its key, its commands in underscore naming,
// and which of them its default set allows.
struct GroupData {
    std::string_view key;
    std::vector<std::string_view> commands;
    // Commands whose "allow-" permission is in the default set, in the set's order; no value = no set.
    std::optional<std::vector<std::string_view>> default_commands;
};

// The shell's own command modules. The names are the shell's; the default sets let pages use the
// harmless queries only.
std::vector<GroupData> module_groups() {
    // The app defaults are version and identity queries plus listener registration. The full
    // command list starts with them, so every default is also a command of the group.
    std::vector<std::string_view> app_defaults = {"version",           "name",           "shell_version",
                                                  "identifier",        "bundle_type",    "supports_multiple_windows",
                                                  "register_listener", "remove_listener"};
    std::vector<std::string_view> app = app_defaults;
    app.insert(app.end(), {"app_hide", "app_show", "default_window_icon", "exit", "fetch_data_store_identifiers",
                           "remove_data_store", "set_app_theme", "set_dock_visibility"});

    std::vector<std::string_view> event = {"listen", "unlisten", "emit", "emit_to"};
    std::vector<std::string_view> image = {"new", "from_bytes", "from_path", "rgba", "size"};
    std::vector<std::string_view> menu = {"new",
                                          "append",
                                          "prepend",
                                          "insert",
                                          "remove",
                                          "remove_at",
                                          "items",
                                          "get",
                                          "popup",
                                          "create_default",
                                          "set_as_app_menu",
                                          "set_as_window_menu",
                                          "text",
                                          "set_text",
                                          "is_enabled",
                                          "set_enabled",
                                          "set_accelerator",
                                          "set_as_windows_menu_for_nsapp",
                                          "set_as_help_menu_for_nsapp",
                                          "is_checked",
                                          "set_checked",
                                          "set_icon"};
    std::vector<std::string_view> path = {"resolve_directory", "resolve", "normalize", "join",
                                          "dirname",           "extname", "basename",  "is_absolute"};
    std::vector<std::string_view> resources = {"close"};
    std::vector<std::string_view> tray = {"new",
                                          "get_by_id",
                                          "remove_by_id",
                                          "set_icon",
                                          "set_menu",
                                          "set_tooltip",
                                          "set_title",
                                          "set_visible",
                                          "set_temp_dir_path",
                                          "set_icon_as_template",
                                          "set_show_menu_on_left_click",
                                          "get_rect"};

    // As with app, the defaults lead the full list: the four webview queries come first, then the
    // commands that change or create webviews.
    std::vector<std::string_view> webview_defaults = {"get_all_webviews", "webview_position", "webview_size",
                                                      "internal_toggle_devtools"};
    std::vector<std::string_view> webview = webview_defaults;
    webview.insert(webview.end(), {"create_webview", "create_webview_window", "webview_close", "set_webview_size",
                                   "set_webview_position", "set_webview_focus", "set_webview_auto_resize",
                                   "set_webview_zoom", "set_webview_background_color", "webview_hide", "webview_show",
                                   "print", "reparent", "clear_all_browsing_data"});

    // The window defaults are read-only queries plus internal_toggle_maximize; the setters and
    // actions appended below stay out of the default set.
    std::vector<std::string_view> window_defaults = {"get_all_windows",    "scale_factor",
                                                     "inner_position",     "outer_position",
                                                     "inner_size",         "outer_size",
                                                     "is_fullscreen",      "is_minimized",
                                                     "is_maximized",       "is_focused",
                                                     "is_decorated",       "is_resizable",
                                                     "is_maximizable",     "is_minimizable",
                                                     "is_closable",        "is_visible",
                                                     "is_enabled",         "title",
                                                     "current_monitor",    "primary_monitor",
                                                     "monitor_from_point", "available_monitors",
                                                     "cursor_position",    "theme",
                                                     "is_always_on_top",   "activity_name",
                                                     "scene_identifier",   "internal_toggle_maximize"};
    std::vector<std::string_view> window = window_defaults;
    window.insert(window.end(), {"create",
                                 "center",
                                 "request_user_attention",
                                 "set_enabled",
                                 "set_resizable",
                                 "set_maximizable",
                                 "set_minimizable",
                                 "set_closable",
                                 "set_title",
                                 "maximize",
                                 "unmaximize",
                                 "toggle_maximize",
                                 "minimize",
                                 "unminimize",
                                 "show",
                                 "hide",
                                 "close",
                                 "destroy",
                                 "set_decorations",
                                 "set_shadow",
                                 "set_effects",
                                 "set_always_on_top",
                                 "set_always_on_bottom",
                                 "set_content_protected",
                                 "set_size",
                                 "set_min_size",
                                 "set_max_size",
                                 "set_size_constraints",
                                 "set_position",
                                 "set_fullscreen",
                                 "set_simple_fullscreen",
                                 "set_focus",
                                 "set_focusable",
                                 "set_skip_taskbar",
                                 "set_cursor_grab",
                                 "set_cursor_visible",
                                 "set_cursor_icon",
                                 "set_cursor_position",
                                 "set_ignore_cursor_events",
                                 "start_dragging",
                                 "start_resize_dragging",
                                 "set_progress_bar",
                                 "set_badge_count",
                                 "set_overlay_icon",
                                 "set_badge_label",
                                 "set_icon",
                                 "set_visible_on_all_workspaces",
                                 "set_title_bar_style",
                                 "set_theme",
                                 "set_background_color",
                                 "set_size_increments"});

    // Each entry is key, commands, then default commands. Event, image, menu, path, resources and
    // tray give their whole list as defaults, while app, webview and window give only the queries
    // above. The string_view elements point at string literals, so they stay valid after this
    // function returns.
    return {
        {"shell-app", app, app_defaults},
        {"shell-event", event, event},
        {"shell-image", image, image},
        {"shell-menu", menu, menu},
        {"shell-path", path, path},
        {"shell-resources", resources, resources},
        {"shell-tray", tray, tray},
        {"shell-webview", webview, webview_defaults},
        {"shell-window", window, window_defaults},
    };
}

// Every default set carries the identifier "default" and an empty description; only its member
// identifiers differ.
PermissionList default_set(std::vector<std::string> members) {
    return PermissionList{"default", "", std::move(members)};
}

// Makes a permission that names a single command: in the allow list for an allow- identifier, in
// the deny list for a deny- one. Its description, scope, platforms and version stay empty.
CommandPermission permission(bool allow, std::string_view command) {
    CommandPermission made;
    made.identifier = permission_identifier(allow, command);
    (allow ? made.commands.allow : made.commands.deny).emplace_back(command);
    return made;
}

PermissionGroup group_of(const GroupData& data) {
    PermissionGroup group;
    // Without default commands, as for client-commands, the group gets no default set at all
    // rather than an empty one.
    if (data.default_commands) {
        std::vector<std::string> members;
        // Members follow the order of default_commands, not of the command list; for updater this
        // puts install before download_and_install.
        for (auto command : *data.default_commands) members.push_back(permission_identifier(true, command));
        group.default_set = default_set(std::move(members));
    }
    for (auto command : data.commands) {
        // Each command yields two entries, so a group of n commands has 2n permissions, e.g. 20
        // for the ten client commands. A repeated command name would only replace its earlier
        // pair.
        for (bool allow : {true, false}) {
            auto made = permission(allow, command);
            // The identifier is copied first, because reading made.identifier and moving made in
            // the same call would leave the order of the two unspecified.
            auto key = made.identifier;
            insert_replacing(group.permissions, std::move(key), std::move(made));
        }
    }
    return group;
}

}  // namespace

// Example: allow with "set_app_theme" gives "allow-set-app-theme", and deny with "quit_app" gives
// "deny-quit-app". The replace starts after the prefix, which is 6 characters for allow- and 5 for
// deny-.
std::string permission_identifier(bool allow, std::string_view command) {
    std::string identifier = allow ? "allow-" : "deny-";
    identifier.append(command);
    std::replace(identifier.begin() + (allow ? 6 : 5), identifier.end(), '_', '-');
    return identifier;
}

PermissionDefinitions build_permission_definitions() {
    std::vector<GroupData> groups;
    // The client's own ten commands get permissions but no default set, so no default set names
    // any of them.
    groups.push_back({"client-commands",
                      {"app_version", "change_server", "check_update", "find_server", "install_update", "is_shared",
                       "kiosk_active", "quit_app", "save_server", "toggle_fullscreen"},
                      std::nullopt});
    auto modules = module_groups();

    PermissionDefinitions definitions;
    // The definitions are a map keyed by group name, so insertion order does not decide the order
    // of groups. A later insert with the same key would replace the earlier group.
    for (const auto& data : groups) insert_replacing(definitions, std::string(data.key), group_of(data));

    // The core group has no permissions of its own: its default set names the modules' default sets.
    PermissionGroup core;
    std::vector<std::string> core_members;
    // This list order becomes the order of the core default set's members, starting with
    // "shell-path:default". It differs from the order in module_groups.
    for (std::string_view module :
         {"path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"}) {
        core_members.push_back("shell-" + std::string(module) + ":default");
    }
    core.default_set = default_set(std::move(core_members));
    insert_replacing(definitions, std::string("core"), std::move(core));

    // Every module group key begins with shell-, so none of them replaces client-commands or core.
    for (const auto& data : modules) insert_replacing(definitions, std::string(data.key), group_of(data));

    // The updater's default set allows all four of its commands.
    GroupData updater{"updater",
                      {"check", "download", "download_and_install", "install"},
                      std::vector<std::string_view>{"check", "download", "install", "download_and_install"}};
    insert_replacing(definitions, std::string(updater.key), group_of(updater));
    return definitions;
}

}  // namespace pelorant
