#pragma once

#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "lib/url_pattern/url_pattern_parser.hpp"
#include "lib/url_pattern/url_pattern_regex.hpp"

// One component of a URL pattern (protocol, hostname, pathname, ...): its pattern string compiled into the
// regular expression that tests the URL's component, as the URL Pattern standard compiles a component.
namespace lib::url_pattern {

struct Component {
    std::string pattern;
    std::string regular_expression;
    Regex matcher;
    bool has_regexp_groups = false;
};

// The options of the components: hostname segments end at ".", pathname segments at "/", which is also the
// prefix that a pathname group takes.
inline const Options default_options{"", ""};
inline const Options hostname_options{".", ""};
inline const Options pathname_options{"/", "/"};

// Parses, canonicalises and compiles; the failure text names the component (`name`) and the reason.
lib::Result<Component> compile_component(const char* name, std::string_view input, const EncodingCallback& encode,
                                         const Options& options);

// True when a protocol component matches one of the special schemes (ftp, file, http, https, ws, wss).
bool matches_special_scheme(const Component& protocol);

}  // namespace lib::url_pattern
