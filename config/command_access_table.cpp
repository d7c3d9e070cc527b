/*
 * Compiles label and page patterns and builds the table of allowed command grants. Each capability
 * lists window labels, whether the local screen is admitted, remote URL patterns and "allow-"
 * permissions. Every permission becomes a command name. That command gets one grant for the local
 * screen and one grant for each remote pattern, each grant with its own window patterns. Any
 * pattern that fails to compile fails the whole table.
 */
#include "config/command_access_table.hpp"

#include "config/permission_definitions.hpp"
#include "shell/window.hpp"

namespace pelorant {

lib::Result<LabelPattern> parse_label_pattern(std::string_view text) {
    auto glob = lib::glob::compile(text);
    if (!glob) return lib::fail(std::move(glob).error());
    return LabelPattern{std::move(glob).value()};
}

bool label_matches(const LabelPattern& pattern, std::string_view label) { return pattern.glob.matches(label); }

lib::Result<RemotePagePattern> parse_page_pattern(std::string_view text) {
    auto init = lib::url_pattern::parse_constructor_string(text);
    if (!init) return lib::fail(std::move(init).error());
    // A pattern that says nothing of the path, query or fragment admits any.
    auto widen = [](std::optional<std::string>& component, bool slash_too) {
        if (!component || component->empty() || (slash_too && *component == "/")) component = "*";
    };
    widen(init->search, false);
    widen(init->hash, false);
    widen(init->pathname, true);
    auto compiled = lib::url_pattern::UrlPattern::compile(*init);
    if (!compiled) return lib::fail(std::move(compiled).error());
    return RemotePagePattern{std::string(text),
                             std::make_shared<const lib::url_pattern::UrlPattern>(std::move(compiled).value())};
}

bool page_matches(const RemotePagePattern& pattern, const lib::url::Url& page) {
    // A pattern with no compiled form matches no page.
    return pattern.url_pattern && pattern.url_pattern->test(page);
}

namespace {

struct Capability {
    std::vector<std::string_view> windows;
    bool local_pages;
    std::vector<std::string_view> remote_patterns;
    std::vector<std::string_view> permissions;
};

// The command that an "allow-" permission of the client's own group names.
std::string command_of(std::string_view permission) {
    // Every permission passed here starts with "allow-"; those six characters are dropped
    // unchecked. For example, "allow-check-update" becomes "check_update".
    std::string command(permission.substr(6));
    for (auto& c : command) {
        if (c == '-') c = '_';
    }
    return command;
}

lib::Result<std::vector<LabelPattern>> label_patterns(const std::vector<std::string_view>& texts) {
    std::vector<LabelPattern> patterns;
    for (auto text : texts) {
        auto pattern = parse_label_pattern(text);
        if (!pattern) return lib::fail(std::move(pattern).error());
        patterns.push_back(std::move(pattern).value());
    }
    return patterns;
}

lib::Status append_grants(GrantTable& table, const std::string& command, const Capability& capability) {
    // Grants accumulate across capabilities. For example, change_server gets one local grant from
    // the first capability, plus one local and four remote grants from the second, for six in all.
    auto& grants = table[command];
    // Every grant holds patterns of its own.
    auto make_grant = [&](GrantOrigin origin) -> lib::Status {
        // The window patterns are compiled again for each grant rather than shared.
        auto windows = label_patterns(capability.windows);
        if (!windows) return lib::fail(std::move(windows).error());
        // The grant has no web view patterns, so it admits by window label alone.
        grants.push_back(CommandGrant{std::move(origin), std::move(windows).value(), {}, std::nullopt});
        return {};
    };
    if (capability.local_pages) {
        if (auto made = make_grant(LocalOrigin{}); !made) return made;
    }
    for (auto text : capability.remote_patterns) {
        auto pattern = parse_page_pattern(text);
        // The error is prefixed with the pattern text that failed.
        if (!pattern) return lib::fail("remote page pattern \"" + std::string(text) + "\": " + pattern.error());
        if (auto made = make_grant(std::move(pattern).value()); !made) return made;
    }
    return {};
}

}  // namespace

lib::Result<CommandAccessTable> build_command_access_table() {
    const std::vector<Capability> capabilities = {
        {{shell::main_window_label},
         true,
         {},
         {"allow-app-version", "allow-change-server", "allow-check-update", "allow-find-server", "allow-install-update",
          "allow-is-shared", "allow-kiosk-active", "allow-quit-app", "allow-save-server", "allow-toggle-fullscreen"}},
        {{shell::main_window_label},
         true,
         {"http://*", "http://*:*", "https://*", "https://*:*"},
         {"allow-change-server", "allow-kiosk-active", "allow-quit-app", "allow-toggle-fullscreen"}},
    };

    CommandAccessTable table;
    for (const auto& capability : capabilities) {
        for (auto permission : capability.permissions) {
            if (auto added = append_grants(table.allowed, command_of(permission), capability); !added) {
                return lib::fail(std::move(added).error());
            }
        }
    }
    // With this set, admit_page_call requires a grant even for the program's own commands called
    // from the local screen.
    table.guard_own_commands = true;
    return table;
}

}  // namespace pelorant
