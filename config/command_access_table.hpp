#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/result.hpp"
#include "lib/text/glob.hpp"
#include "lib/url/url.hpp"
#include "lib/url_pattern/url_pattern.hpp"

namespace pelorant {

// A glob matched against a whole window or web view label, letter case significant.
struct LabelPattern {
    lib::glob::Glob glob;
};

lib::Result<LabelPattern> parse_label_pattern(std::string_view text);
bool label_matches(const LabelPattern& pattern, std::string_view label);

// A compiled URL Pattern with the text it was built from; copies share the compiled pattern.
struct RemotePagePattern {
    std::string source;
    std::shared_ptr<const lib::url_pattern::UrlPattern> url_pattern;
};

lib::Result<RemotePagePattern> parse_page_pattern(std::string_view text);
bool page_matches(const RemotePagePattern& pattern, const lib::url::Url& page);

struct LocalOrigin {};
// Local: pages at the local origin; remote: pages that the pattern matches.
using GrantOrigin = std::variant<LocalOrigin, RemotePagePattern>;

struct CommandGrant {
    GrantOrigin origin;
    std::vector<LabelPattern> window_patterns;
    std::vector<LabelPattern> webview_patterns;
    std::optional<std::uint64_t> grant_scope;
};

using GrantTable = std::map<std::string, std::vector<CommandGrant>>;

struct CommandAccessTable {
    GrantTable allowed;
    GrantTable denied;
    std::map<std::uint64_t, nlohmann::json> grant_scopes;
    std::map<std::string, nlohmann::json> group_scopes;
    bool guard_own_commands = true;
};

// The grants of the client's ten commands, resolved from its two capabilities. Fails only when a built-in
// pattern does not parse.
lib::Result<CommandAccessTable> build_command_access_table();

}  // namespace pelorant
