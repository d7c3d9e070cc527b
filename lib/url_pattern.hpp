#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "lib/url.hpp"
#include "lib/url_pattern_regex.hpp"

// The WHATWG URL Pattern standard, for constructor strings and component texts without a base URL, with the
// default options (letter case significant).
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

class UrlPattern {
public:
    // parse_constructor_string followed by compile.
    static lib::Result<UrlPattern> parse(std::string_view constructor_string);

    // Compiles component texts; a missing component stands for "*". All regular expressions are compiled
    // here, so a test never compiles anything. The failure text names the component and the reason.
    static lib::Result<UrlPattern> compile(const UrlPatternInit& init);

    // True when the URL matches every component. A text that is not a valid absolute URL matches nothing.
    bool test(std::string_view url) const;
    bool test(const lib::url::Url& url) const;

    // The normalised pattern string of each component.
    const std::string& protocol() const { return components_[0].pattern; }
    const std::string& username() const { return components_[1].pattern; }
    const std::string& password() const { return components_[2].pattern; }
    const std::string& hostname() const { return components_[3].pattern; }
    const std::string& port() const { return components_[4].pattern; }
    const std::string& pathname() const { return components_[5].pattern; }
    const std::string& search() const { return components_[6].pattern; }
    const std::string& hash() const { return components_[7].pattern; }

    // True when some component holds a "(regexp)" group of the pattern's author.
    bool has_regexp_groups() const;

    struct Component {
        std::string pattern;
        std::string regular_expression;
        Regex matcher;
        bool has_regexp_groups = false;
    };

private:
    explicit UrlPattern(std::array<Component, 8> components) : components_(std::move(components)) {}

    std::array<Component, 8> components_;
};

}  // namespace lib::url_pattern
