#pragma once

#include <array>
#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "lib/url/url.hpp"
#include "lib/url_pattern/url_pattern_component.hpp"
#include "lib/url_pattern/url_pattern_constructor_string.hpp"

// The WHATWG URL Pattern standard, for constructor strings and component texts without a base URL, with the
// default options (letter case significant).
namespace lib::url_pattern {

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

private:
    explicit UrlPattern(std::array<Component, 8> components) : components_(std::move(components)) {}

    std::array<Component, 8> components_;
};

}  // namespace lib::url_pattern
