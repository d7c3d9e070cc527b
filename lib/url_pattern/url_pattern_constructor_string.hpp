#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

// The URL Pattern standard's constructor string parser.
namespace lib::url_pattern {

// The component texts of a pattern, each a pattern string or missing (the standard's URLPatternInit without
// a base URL).
struct UrlPatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
};

// Splits a constructor string such as "https://*.example.com/*" into its component texts. There is no base
// URL, so a text that names no protocol fails. A text that names a hostname but no port gets the empty port.
lib::Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace lib::url_pattern
